/*
 * Ties a widget to a focus node: setFocusNode swaps the attachment and the signal connection
 * together, and each notification runs the onFocusChanged hook before the widget's own signal goes
 * out. A click needs a left press and its release on the same widget.
 */
#include "ui/focus/focusable_widget.h"

#include <QMouseEvent>

namespace ui {

FocusableWidget::FocusableWidget(FocusNode* node, QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFocusNode(node);
}

FocusableWidget::~FocusableWidget() {
    // Cut first, so that a notification raised while detaching cannot call into a widget being
    // destroyed.
    disconnect(connection_);
    attachment_.reset();
}

void FocusableWidget::setFocusNode(FocusNode* node) {
    if (node_ == node) return;
    disconnect(connection_);
    node_ = node;
    attachment_.reset(this, node);
    if (node) {
        connection_ =
            connect(node, &FocusNode::focusChanged, this, [this](bool focused, bool restored) {
                onFocusChanged(focused);
                emit focusChanged(focused, restored);
            });
    }
    update();
}

void FocusableWidget::setPaintScale(double scale) {
    if (paintScale_ == scale) return;
    paintScale_ = scale;
    update();
}

void FocusableWidget::onFocusChanged(bool) {
    update();
}

void FocusableWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void FocusableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // A release after dragging off the widget ends the press without activating.
    if (rect().contains(event->position().toPoint())) activateByClick(node_);
}

}  // namespace ui
