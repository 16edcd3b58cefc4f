/*
 * Lays text out once, in the constructor, and keeps a record per shown line that height, lines and
 * paint read. Uncut lines are drawn from the kept QTextLayout by index; a line cut with an
 * ellipsis is drawn from its own string.
 */
#include "views/text_block.h"

#include "ui/text_direction.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace {

// A wrapped line's range can include the space or separator it broke at; this drops it from the
// reported text.
QString trimmedEnd(QString s) {
    while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace())) s.chop(1);
    return s;
}

}  // namespace

TextBlock::TextBlock(const QString& text, const Style& style, double width)
    : style_(style), width_(qMax(0.0, width)) {
    text_ = text;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline character.
    text_.replace(QLatin1Char('\n'), QChar::LineSeparator);
    style_.direction = ui::resolveDirection(text_, style_.direction);
    layout_ = std::make_unique<QTextLayout>(text_, style_.font);
    layout_->setTextOption(ui::textOption(text_, style_.alignment, style_.direction,
                                          QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout_->beginLayout();
    const QFontMetricsF metrics(style_.font);
    double y = 0;
    bool more = false;
    int index = 0;
    for (;;) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) break;
        // The width must be set before the line's length and height are read, since it decides how
        // much text the line takes.
        line.setLineWidth(width_);
        // One line past the limit is created to learn whether text remains. It gets no record, so
        // it is not drawn.
        if (style_.maxLines > 0 && int(lines_.size()) == style_.maxLines) {
            more = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        lines_.push_back(
            {trimmedEnd(text_.mid(line.textStart(), line.textLength())), y, line.height(), index});
        y += line.height();
        ++index;
    }
    layout_->endLayout();
    ui::endJustifiedLinesAtRight(*layout_, width_);
    if (more && style_.ellipsis && !lines_.empty()) {
        // The last shown line runs on to the end of the text and is cut where it no longer fits.
        Line& last = lines_.back();
        const QTextLine source = layout_->lineAt(last.layoutLine);
        QString rest = text_.mid(source.textStart());
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        QString cut = metrics.elidedText(rest, Qt::ElideRight, width_);
        // With one line allowed, "ab", a break and "cd" may fit whole as "ab cd"; the result is
        // then "ab" with an ellipsis.
        if (cut == rest) {
            // The rest fits on the line only because a line break ended it: it is cut all the same.
            const QString ellipsis(QChar(0x2026));
            cut = last.text;
            while (!cut.isEmpty() && metrics.horizontalAdvance(cut + ellipsis) > width_)
                cut.chop(1);
            cut += ellipsis;
        }
        last.text = cut;
        last.layoutLine = -1;
    }
}

double TextBlock::height() const {
    if (lines_.empty()) return 0;
    return lines_.back().y + lines_.back().height;
}

QStringList TextBlock::lines() const {
    QStringList out;
    for (const Line& line : lines_) out << line.text;
    return out;
}

void TextBlock::paint(QPainter& painter, const QPointF& origin, const QColor& colour,
                      double maxHeight) const {
    painter.save();
    // A negative maxHeight means no clip, while 0 hides the block. The clip narrows one already
    // set on the painter.
    if (maxHeight >= 0)
        painter.setClipRect(QRectF(origin, QSizeF(width_, maxHeight)), Qt::IntersectClip);
    painter.setPen(colour);
    painter.setFont(style_.font);
    for (const Line& line : lines_) {
        if (line.layoutLine >= 0) {
            layout_->lineAt(line.layoutLine).draw(&painter, origin);
            continue;
        }
        // The cut line ends the block: a justified one ends at the right, as its last line would.
        Qt::Alignment align = style_.alignment & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignJustify) align = Qt::AlignRight;
        const QRectF box(origin + QPointF(0, line.y), QSizeF(width_, line.height));
        ui::drawText(painter, box, line.text, align | Qt::AlignVCenter, style_.direction);
    }
    painter.restore();
}
