/*
 * Draws a raised confirm button that carries its own focus node and runs a stored callback when
 * that node is activated. Focus changes arrive in onFocusChanged, which keeps a copy of the state
 * and asks for a repaint; paintEvent then picks the face and text colours from that copy. The size
 * follows the screen scale, and the constructor applies it once.
 */
#include "views/my_color_button.h"

#include "views/raised_button_look.h"
#include "views/view_style.h"

#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>

namespace {}  // namespace

MyColorButton::MyColorButton(std::function<void()> onPressed, QWidget* parent)
    : ui::FocusableWidget(nullptr, parent), onPressed_(std::move(onPressed)) {
    // The button owns its node for as long as it is shown.
    auto* node = new ui::FocusNode(QStringLiteral("MyColorButton"), this);
    node->onActivate = [this] {
        if (onPressed_) onPressed_();
    };
    // The listener is attached at once: focusChanged reaches onFocusChanged from here on.
    setFocusNode(node);
    resize(sizeHint());
}

QSize MyColorButton::sizeHint() const {
    const int width = ui::Screen::edge(ui::w(400)) + 2 * button_look::kHorizontalPadding;
    const int height = qMax(button_look::kMinHeight, ui::Screen::edge(ui::w(100)));
    // The shadow strip is added below the body; paintEvent takes it off again to find the face.
    return {qMax(width, button_look::kMinWidth), height + int(views::kButtonShadow)};
}

void MyColorButton::onFocusChanged(bool focused) {
    focusFlag_ = focused;
    update();
}

void MyColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Text is centred in this shortened face, so the shadow does not pull it downwards.
    const QRectF face = QRectF(rect()).adjusted(0, 0, 0, -views::kButtonShadow);
    button_look::paint(
        painter, face, ui::w(20),
        focusFlag_ ? QColor::fromRgba(views::kGold) : QColor::fromRgba(views::kKeyGrey));
    painter.setFont(button_look::uiFont(45));
    painter.setPen(focusFlag_ ? Qt::black : Qt::white);
    painter.drawText(face, Qt::AlignCenter, kit::tr("مۇقىملاش"));
}
