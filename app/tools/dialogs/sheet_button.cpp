/*
 * Draws a raised button as wide as its widget and runs a callback when its focus node is
 * activated. The mouse handlers only keep pressed_ for the colour and hand the event to the base
 * class. A parent reserves slotHeight(), and face() then places the visible part in the height the
 * widget really got.
 */
#include "tools/dialogs/sheet_button.h"

#include "views/raised_button_look.h"

#include "kit/frame_scheduler.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {
const QColor kSheetFill = QColor::fromRgba(0xFFD3C783);
const QColor kActive = QColor::fromRgba(0xFFFEBE09);
}  // namespace

SheetButton::SheetButton(QString label, bool autofocus, std::function<void()> onPressed,
                         QWidget* parent)
    : ui::FocusableWidget(nullptr, parent),
      label_(std::move(label)),
      onPressed_(std::move(onPressed)) {
    auto* node = new ui::FocusNode(label_, this);
    node->onActivate = [this] {
        if (onPressed_) onPressed_();
    };
    setFocusNode(node);
    if (autofocus) {
        QPointer<ui::FocusNode> target = node;
        // The focus request waits until a frame has passed, and the button may be deleted before
        // that, hence the QPointer.
        kit::FrameScheduler::instance().addPostFrameCallback(
            [target] {
                if (target) target->requestFocus();
            },
            this);
    }
}

// Rounded up so that a fractional line height never cuts the label.
int SheetButton::faceHeight() const {
    const QFontMetricsF metrics(button_look::uiFont(34));
    return qMax(button_look::kMinHeight, int(std::ceil(metrics.height())));
}

int SheetButton::slotHeight() const {
    return qMax(kTapTarget, faceHeight() + 2);
}

QRectF SheetButton::face() const {
    const double h = faceHeight();
    // The face is centred together with 2 extra pixels kept below it. A face of 36 in a slot of 48
    // starts at (48 - 36 - 2) / 2 = 5 and leaves 7 below; a face of 60 gets a slot of 62 and
    // starts at 0.
    return QRectF(0, (height() - h - 2) / 2.0, width(), h);
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF f = face();
    button_look::paint(painter, f, ui::w(30), (isFocused() || pressed_) ? kActive : kSheetFill);
    painter.setFont(button_look::uiFont(34));
    painter.setPen(Qt::white);
    painter.drawText(f, Qt::AlignCenter, label_);
}

void SheetButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    ui::FocusableWidget::mousePressEvent(event);
}

void SheetButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        update();
    }
    ui::FocusableWidget::mouseReleaseEvent(event);
}
