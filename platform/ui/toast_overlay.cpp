#include "ui/toast_overlay.h"

#include <QChildEvent>

#include <algorithm>

namespace ui {

ToastOverlay::ToastOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), layer_(new QWidget(this)) {
    setFocusPolicy(Qt::NoFocus);
    if (child_) child_->setParent(this);
    layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer_->setAttribute(Qt::WA_NoSystemBackground);
    layer_->setFocusPolicy(Qt::NoFocus);
    layer_->raise();
    layer_->hide();
    layer_->installEventFilter(this);
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == layer_ && event->type() == QEvent::ChildAdded) {
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) layer_->show();
    } else if (watched == layer_ && event->type() == QEvent::ChildRemoved) {
        const QObject* gone = static_cast<QChildEvent*>(event)->child();
        const bool empty = std::none_of(
            layer_->children().cbegin(), layer_->children().cend(),
            [gone](const QObject* c) { return c != gone && c->isWidgetType(); });
        if (empty) layer_->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastOverlay::resizeEvent(QResizeEvent*) {
    if (child_) child_->setGeometry(rect());
    layer_->setGeometry(rect());
}

}  // namespace ui
