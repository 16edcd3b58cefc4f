/*
 * Paints a narrow arrow tab whose fill depends on hover, and turns a left click into a tap itself.
 * A press arms the click; the release taps only if it was armed and ends inside the widget. The
 * base class also gets both events.
 */
#include "views/mouse_arrow_btn.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MouseArrowBtn::MouseArrowBtn(bool left, double height, std::function<void()> onTap, QWidget* parent)
    : MyInkWell(nullptr, parent), left_(left) {
    focusNode()->setDebugLabel(left ? QStringLiteral("mouse-left") : QStringLiteral("mouse-right"));
    focusNode()->setCanRequestFocus(false);
    setOnTap(std::move(onTap));
    setArrowHeight(height);
}

void MouseArrowBtn::setArrowHeight(double height) {
    // Rounded to whole pixels and kept at 1 or more: 0.3 rounds to 0 and becomes 1.
    setFixedSize(kWidth, std::max(1, int(std::lround(height))));
}

void MouseArrowBtn::resetHover() {
    if (!hovered()) return;
    // A made-up leave event goes through the normal handler, so the hover ends the same way as
    // when the pointer really leaves.
    QEvent leave(QEvent::Leave);
    leaveEvent(&leave);
}

void MouseArrowBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clickArmed_ = true;
    MyInkWell::mousePressEvent(event);
}

void MouseArrowBtn::mouseReleaseEvent(QMouseEvent* event) {
    // A node that cannot take the focus is never activated through it: the click taps here.
    const bool click = event->button() == Qt::LeftButton && clickArmed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) clickArmed_ = false;
    MyInkWell::mouseReleaseEvent(event);
    // Comes last, so nothing here touches the arrow after the owner's action has run.
    if (click) tap();
}

void MouseArrowBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = 10;
    // Rounded on the side that faces the strip, square on the window's edge.
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    QPainterPath square;
    square.addRect(left_ ? QRectF(r.left(), r.top(), r.width() / 2, r.height())
                         : QRectF(r.center().x(), r.top(), r.width() / 2, r.height()));
    path = path.united(square);
    p.fillPath(path, QColor::fromRgba(fill()));
    // A chevron 30 logical pixels in size.
    const QPointF c = r.center();
    const double s = 7.5;
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // 1 puts the tip on the left: it lies 3.75 left of the centre and the two ends 3.75 right of
    // it, 15 apart in height.
    const double dir = left_ ? 1 : -1;
    const QPointF pts[3] = {{c.x() + dir * s / 2, c.y() - s},
                            {c.x() - dir * s / 2, c.y()},
                            {c.x() + dir * s / 2, c.y() + s}};
    p.drawPolyline(pts, 3);
    paintOverlays(p);
}
