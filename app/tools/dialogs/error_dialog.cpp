/*
 * Draws the error notice entirely by hand and manages its showing and timed closing. The view
 * takes its size from the scaled content box and fixed paddings, then paints a red rounded panel,
 * the icon and the wrapped lines. Wrapping is separate from painting: it returns plain strings,
 * which are measured again to centre the block. Showing pushes the view as a dialog route and
 * hands that route to the timed close, while the open check looks for the view's type on the
 * navigator's stack.
 */
#include "tools/dialogs/error_dialog.h"

#include "tools/dialogs/alert_frame.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

const QColor kErrorRed = QColor::fromRgba(0xFFCD0024);
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);

// The alert frame's fixed paddings, in unscaled pixels.
constexpr int kTitlePadding = 8;
constexpr int kContentPadding = 8;
constexpr int kActionsGap = 16;
// The toolkit's default size of a dialog title; the title line stays empty.
constexpr int kTitlePixelSize = 20;

int titleLineHeight() {
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(kTitlePixelSize);
    return QFontMetrics(font).height();
}

int titleBand() {
    return kTitlePadding + titleLineHeight() + kTitlePadding;
}

// Both sides use the width scale, so the box stays square whatever the window's proportions.
QSizeF contentBox() {
    return {ui::w(800), ui::w(800)};
}

}  // namespace

ErrorNoticeView::ErrorNoticeView(QString text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    // Its sizes scale with the window: it takes its new size and stays centred over the page.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        resize(sizeHint());
        if (QWidget* host = parentWidget()) {
            move((host->width() - width()) / 2, (host->height() - height()) / 2);
        }
        update();
    });
}

// Built on each call because the scale can change; the floor of 1 is there because Qt does not
// accept a pixel size of zero or less.
QFont ErrorNoticeView::textFont() {
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(qMax(1, qRound(ui::sp(37))));
    return font;
}

// At scale 1 the width is 8 + 800 + 8 = 816. Fractions are rounded up so the panel is not smaller
// than its content.
QSize ErrorNoticeView::sizeHint() const {
    const QSizeF box = contentBox();
    const int width = kContentPadding + qCeil(box.width()) + kContentPadding;
    const int height =
        titleBand() + kContentPadding + qCeil(box.height()) + kContentPadding + kActionsGap;
    return {width, height};
}

QStringList ErrorNoticeView::visibleLines(const QString& text, const QFont& font, qreal width,
                                          int maxLines) {
    QStringList lines;
    QString laidOut = text;
    // QTextLayout lays out a single paragraph and does not break at a newline, but it does at a
    // line separator. The swap is one character for one, so positions stay the same.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    // AlignAbsolute keeps left as left even for right-to-left text.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width must be set before the line's length is read, since setting it is what decides
        // where the line breaks.
        line.setLineWidth(width);
        // One line beyond the limit is created just to learn that text remains: with a limit of
        // 14, a fifteenth line sets the flag and is not kept.
        if (lines.size() == maxLines) {
            more = true;
            break;
        }
        QString part = laidOut.mid(line.textStart(), line.textLength());
        // Trailing spaces and separators would count towards the measured width and push the block
        // off centre.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    // The ellipsis needs room of its own: with a width of 100, a last line of 95 and an ellipsis
    // of 10, characters are dropped from the end until both fit. If none fit, the ellipsis stands
    // alone. The check for an empty list covers a limit of zero.
    if (more && !lines.isEmpty()) {
        const QFontMetricsF metrics(font);
        const QString ellipsis(QChar(0x2026));
        QString last = lines.back();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) last.chop(1);
        lines.back() = last + ellipsis;
    }
    return lines;
}

void ErrorNoticeView::paintErrorIcon(QPainter& painter, const QRectF& square, const QColor& color) {
    // On a 24-unit grid: a ring of diameter 20 and stroke 2, a bar from 7 to 13, a dot at 15-17.
    const qreal u = square.width() / 24.0;
    const QPointF origin = square.topLeft();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2 * u);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the path, so an ellipse from 3 to 21 with a stroke of 2 reaches from 2 to
    // 22.
    painter.drawEllipse(QRectF(origin + QPointF(3 * u, 3 * u), QSizeF(18 * u, 18 * u)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(origin + QPointF(11 * u, 7 * u), QSizeF(2 * u, 6 * u)));
    painter.drawRect(QRectF(origin + QPointF(11 * u, 15 * u), QSizeF(2 * u, 2 * u)));
    painter.restore();
}

void ErrorNoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const qreal radius = ui::w(20);
    panel.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(panel, kErrorRed);
    painter.setClipPath(panel);

    const QSizeF box = contentBox();
    const QPointF boxOrigin(kContentPadding, titleBand() + kContentPadding);

    // The column: icon, a gap, the text; centred across as a column's children are.
    const qreal iconSize = ui::w(200);
    paintErrorIcon(
        painter,
        QRectF(boxOrigin + QPointF((box.width() - iconSize) / 2, 0), QSizeF(iconSize, iconSize)),
        kWhite);

    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    // The lines are wrapped with the same font and box width that are used for drawing, so each
    // fits the box.
    const QStringList lines = visibleLines(text_, font, box.width());
    qreal widest = 0;
    for (const QString& line : lines) widest = qMax(widest, metrics.horizontalAdvance(line));
    painter.setFont(font);
    painter.setPen(kWhite);
    qreal y = boxOrigin.y() + iconSize + ui::w(80);
    // The block is centred by its widest line, and all lines share that left edge. In a box of 800
    // with a widest line of 600, the text starts 100 in.
    const qreal left = boxOrigin.x() + (box.width() - widest) / 2;
    for (const QString& line : lines) {
        // drawText() takes the baseline, so the ascent is added to the top of the line.
        painter.drawText(QPointF(left, y + metrics.ascent()), line);
        y += metrics.height();
    }
}

void ShowErrorDialog(const QString& text) {
    kit::Navigator& navigator = kit::Navigator::instance();
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    options.dismissible = true;
    options.alignment = Qt::AlignCenter;
    options.name = QStringLiteral("ShowErrorDialog");
    // The timer gets this notice's own route rather than whatever is on top later, so a dialog
    // opened above it stays open.
    closeNoticeAfter(navigator.showDialog(new ErrorNoticeView(text), options),
                     ErrorNoticeView::kBackAfterMs);
}

// Looks through the whole stack, not just the top, so a notice beneath a later dialog still
// counts. Routes that are not dialogs or have no content are passed over.
bool errorNoticeOpen() {
    // The notice view has no meta-object of its own, so findChild cannot tell it apart.
    for (kit::Route* route : kit::Navigator::instance().stack()) {
        QWidget* content = route->content();
        if (!content || !route->isDialog()) continue;
        // The content is tested on its own first because findChildren() returns descendants only,
        // not the widget it is called on.
        if (dynamic_cast<ErrorNoticeView*>(content)) return true;
        for (QWidget* w : content->findChildren<QWidget*>())
            if (dynamic_cast<ErrorNoticeView*>(w)) return true;
    }
    return false;
}
