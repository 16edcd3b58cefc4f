/*
 * Settles the direction of a text once, in resolveDirection(), and passes it through textOption()
 * to drawText(), so painted text and laid-out text follow the same rule. The justification helper
 * works afterwards on a finished QTextLayout and only moves lines.
 */
#include "ui/text_direction.h"

#include <QPainter>
#include <QTextLayout>

namespace ui {

Qt::LayoutDirection textDirection(QStringView text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection resolveDirection(QStringView text, Qt::LayoutDirection direction) {
    return direction == Qt::LayoutDirectionAuto ? textDirection(text) : direction;
}

QTextOption textOption(QStringView text, Qt::Alignment alignment, Qt::LayoutDirection direction,
                       QTextOption::WrapMode wrap) {
    // Without AlignAbsolute, Qt would swap left and right for a right-to-left paragraph.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(resolveDirection(text, direction));
    option.setWrapMode(wrap);
    return option;
}

void drawText(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment,
              Qt::LayoutDirection direction, QTextOption::WrapMode wrap) {
    painter.drawText(box, text, textOption(text, alignment, direction, wrap));
}

void endJustifiedLinesAtRight(QTextLayout& layout, double width) {
    const QTextOption option = layout.textOption();
    if (!(option.alignment() & Qt::AlignJustify)) return;
    // The toolkit already ends a right-to-left paragraph's unjustified lines at the right.
    if (option.textDirection() == Qt::RightToLeft) return;
    const QString text = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        const bool last = i == layout.lineCount() - 1;
        // A line that merely wrapped ends in some other character and stays justified; end > 0
        // keeps the lookup in range for an empty line.
        const bool broken = end > 0 && end <= text.size() &&
                            (text.at(end - 1) == QChar::LineSeparator ||
                             text.at(end - 1) == QChar::ParagraphSeparator);
        if (!last && !broken) continue;
        // In a width of 300, a line with 180 of text moves to x = 120; one wider than the width
        // stays at 0. The shift does not build on the old x, so a second call changes nothing.
        const double shift = qMax(0.0, width - line.naturalTextWidth());
        line.setPosition(QPointF(shift, line.position().y()));
    }
}

}  // namespace ui
