/*
 * Leaves the whole look of a focusable widget to a paint function and routes its node's activation
 * through press(), which does nothing while the button is disabled. A focus change asks for a
 * repaint and is then reported to onFocus.
 */
#include "screens/login/painted_button.h"

#include <QPointer>

PaintedButton::PaintedButton(ui::FocusNode* node, Paint paint, std::function<void()> onPressed,
                             QWidget* parent)
    : ui::FocusableWidget(node, parent),
      paint_(std::move(paint)),
      onPressed_(std::move(onPressed)) {
    if (node) {
        // If the node still holds this handler after the button is destroyed, the guarded pointer
        // is null and nothing runs.
        QPointer<PaintedButton> self(this);
        node->onActivate = [self] {
            if (self) self->press();
        };
    }
}

void PaintedButton::press() {
    if (enabled_ && onPressed_) onPressed_();
}

void PaintedButton::setEnabledState(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (focusNode()) focusNode()->setCanRequestFocus(enabled);
    update();
}

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (paint_) paint_(p, QRectF(rect()), isFocused());
}

void PaintedButton::onFocusChanged(bool focused) {
    update();
    if (onFocus) onFocus(focused);
}
