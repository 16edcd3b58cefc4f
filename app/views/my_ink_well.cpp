/*
 * Turns activation of a focus node into a tap callback and tracks hover and press to tint the
 * area. The mouse and focus handlers change state and request a repaint, while paintOverlays works
 * out the tint from that state when a subclass calls it.
 */
#include "views/my_ink_well.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

MyInkWell::MyInkWell(ui::FocusNode* node, QWidget* parent)
    : FocusableWidget(node ? node : new ui::FocusNode(QStringLiteral("ink-well"), nullptr),
                      parent) {
    // Only a node made here is given this view as parent and dies with it; a node passed in keeps
    // the parent its owner chose.
    if (!node) focusNode()->setParent(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The node may outlive this view (owner-kept): its action reaches the view only while it lives.
    focusNode()->onActivate = [self = QPointer<MyInkWell>(this)] {
        if (self) self->tap();
    };
}

void MyInkWell::setOverlayShape(const QRectF& rect, double radius) {
    overlayRect_ = rect;
    overlayRadius_ = radius;
}

void MyInkWell::tap() {
    if (onTap_) {
        auto fn = onTap_;  // the action may rebuild or close the owner
        fn();
    }
}

void MyInkWell::onFocusChanged(bool focused) {
    update();
    if (onFocusChange_) onFocusChange_(focused);
}

void MyInkWell::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    FocusableWidget::enterEvent(event);
}

void MyInkWell::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;
    update();
    FocusableWidget::leaveEvent(event);
}

void MyInkWell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    FocusableWidget::mousePressEvent(event);
}

void MyInkWell::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    update();
    FocusableWidget::mouseReleaseEvent(event);
}

void MyInkWell::paintOverlays(QPainter& p) const {
    // The enabled states add up to one white layer: focus, hover and press together give 31 + 10 +
    // 26 = 67 of 255.
    int alpha = 0;
    if (overlays_.focus && isFocused()) alpha += 31;
    if (overlays_.hover && hovered_) alpha += 10;
    if (overlays_.press && pressed_) alpha += 26;
    if (alpha == 0) return;
    // Until a shape is set the rectangle is empty, and the whole widget is tinted.
    const QRectF r = overlayRect_.isEmpty() ? QRectF(rect()) : overlayRect_;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r, overlayRadius_, overlayRadius_);
    p.fillPath(path, QColor(255, 255, 255, alpha));
    p.restore();
}
