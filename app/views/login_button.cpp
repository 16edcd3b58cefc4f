/*
 * Builds a button that paints from its own focus flag rather than from its node. The constructor
 * makes the node, sets the size and queues a post-frame callback, which requests the focus if
 * autofocus is set and then lets onFocusChanged start recording changes and repainting.
 */
#include "views/login_button.h"

#include "views/raised_button_look.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {
const QColor kFill = QColor::fromRgba(0xFF333333);
}  // namespace

LoginButton::LoginButton(QString label, bool autofocus, std::function<void()> onPressed,
                         QWidget* parent)
    : ui::FocusableWidget(nullptr, parent),
      label_(std::move(label)),
      autofocus_(autofocus),
      onPressed_(std::move(onPressed)) {
    auto* node = new ui::FocusNode(label_, this);
    node->onActivate = [this] {
        if (onPressed_) onPressed_();
    };
    setFocusNode(node);
    resize(sizeHint());
    QPointer<LoginButton> self = this;
    kit::FrameScheduler::instance().addPostFrameCallback(
        [self] {
            // The button may have been destroyed before the callback runs; the guarded pointer is
            // then null.
            if (!self) return;
            if (self->autofocus_ && self->focusNode()) self->focusNode()->requestFocus();
            self->listening_ = true;
        },
        this);
}

QSize LoginButton::sizeHint() const {
    const QFontMetricsF metrics(button_look::uiFont(34));
    const int width = ui::Screen::edge(ui::w(280)) + 2 * button_look::kHorizontalPadding;
    // Rounding up keeps the whole line of text: a height of 40.2 gives 41. The shadow is added
    // after the minimum is applied, so the minimum holds for the face, which paintEvent gets by
    // cutting the shadow off the bottom.
    const int height = qMax(button_look::kMinHeight, int(std::ceil(metrics.height())));
    return {qMax(width, button_look::kMinWidth), height + int(views::kButtonShadow)};
}

void LoginButton::onFocusChanged(bool focused) {
    // Until the first frame nobody listens; the flag then follows the node.
    if (!listening_) return;
    focusFlag_ = focused;
    update();
}

void LoginButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF face = QRectF(rect()).adjusted(0, 0, 0, -views::kButtonShadow);
    button_look::paint(painter, face, ui::w(55),
                       focusFlag_ ? QColor::fromRgba(views::kGold) : kFill);
    painter.setFont(button_look::uiFont(34));
    painter.setPen(focusFlag_ ? Qt::black : Qt::white);
    painter.drawText(face, Qt::AlignCenter, label_);
}
