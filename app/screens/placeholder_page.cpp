/*
 * Paints a class name centred on a dark vertical gradient and also sets it as the widget's object
 * name.
 */
#include "screens/placeholder_page.h"

#include <QPainter>

PlaceholderPage::PlaceholderPage(QString className, QWidget* parent)
    : QWidget(parent), className_(std::move(className)) {
    setObjectName(className_);
    setFocusPolicy(Qt::NoFocus);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1B, 0x1E, 0x2B));
    g.setColorAt(1, QColor(0x0B, 0x0C, 0x12));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    // A height of 1080 gives 45 pixels; below 288 the size stays at 12.
    f.setPixelSize(qMax(12, height() / 24));
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, className_);
}
