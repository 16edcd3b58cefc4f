/*
 * Paints a button in layers, the box, the surface and the centred text, choosing the surface
 * colour from the focus at each paint. textSize() lets a page fit the widget to its text.
 */
#include "screens/mytest/test_page_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

TestPageButton::TestPageButton(QString text, TestPageButtonStyle style, ui::FocusNode* node,
                               QWidget* parent)
    : ui::FocusableWidget(node, parent), text_(std::move(text)), style_(std::move(style)) {
    setFocusPolicy(Qt::NoFocus);
}

QSize TestPageButton::textSize() const {
    const QSizeF s = QFontMetricsF(style_.font).size(Qt::TextSingleLine, text_);
    // Rounded up, since dropping the fraction would make the widget narrower than its text: 120.2
    // becomes 121.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void TestPageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect();
    if (style_.box.alpha() > 0) p.fillRect(all, style_.box);
    QRectF surface = all;
    // A size left at its default counts as empty and the surface fills the widget; otherwise each
    // side is limited to the widget's own.
    if (!style_.surfaceSize.isEmpty()) {
        const QSizeF s(std::min(style_.surfaceSize.width(), all.width()),
                       std::min(style_.surfaceSize.height(), all.height()));
        surface = QRectF(all.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    QPainterPath shape;
    shape.addRoundedRect(surface, style_.radius, style_.radius);
    p.fillPath(shape, isFocused() ? style_.focus : style_.surface);
    p.setFont(style_.font);
    p.setPen(style_.text);
    p.drawText(surface, Qt::AlignCenter, text_);
}
