#include "ui/toast_overlay.h"

namespace ui {

ToastOverlay::ToastOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), layer_(new QWidget(this)) {
    setFocusPolicy(Qt::NoFocus);
    if (child_) child_->setParent(this);
    layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer_->setAttribute(Qt::WA_NoSystemBackground);
    layer_->setFocusPolicy(Qt::NoFocus);
    layer_->raise();
}

void ToastOverlay::resizeEvent(QResizeEvent*) {
    if (child_) child_->setGeometry(rect());
    layer_->setGeometry(rect());
}

}  // namespace ui
