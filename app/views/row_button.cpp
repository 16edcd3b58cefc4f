/*
 * Draws the button's face and overlays through the row's painter: setLook and pointer events ask
 * the row to update, and paintInto does the drawing.
 */
#include "views/row_button.h"

#include <QEvent>
#include <QPainter>

namespace views {

RowButton::RowButton(ui::FocusNode* node, Face face, QWidget* row)
    : MyInkWell(node, row), face_(std::move(face)) {}

void RowButton::setLook(bool focused, double scale) {
    lookFocused_ = focused;
    setPaintScale(scale);
    if (parentWidget()) parentWidget()->update();
}

void RowButton::paintInto(QPainter& p) {
    p.save();
    // Scales about the centre: the button's centre is carried onto its box's centre in the row, so
    // the face grows evenly on four sides.
    const QPointF c = QRectF(geometry()).center();
    p.translate(c);
    p.scale(paintScale(), paintScale());
    p.translate(-QRectF(rect()).center());
    face_(p, QRectF(rect()), lookFocused_);
    paintOverlays(p);
    p.restore();
}

bool RowButton::event(QEvent* event) {
    const bool handled = MyInkWell::event(event);
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // The overlays are drawn by the row, over the scaled face.
            if (parentWidget()) parentWidget()->update();
            break;
        default:
            break;
    }
    return handled;
}

// Left empty so that no unscaled copy appears beneath the row's drawing.
void RowButton::paintEvent(QPaintEvent*) {}

}  // namespace views
