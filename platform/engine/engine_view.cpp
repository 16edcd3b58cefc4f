#include "engine/engine_view.h"

#include "engine/engine_log.h"

#include <QEvent>

namespace engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    // Qt's keyboard focus passes through the view to the application's root.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void EngineView::setContent(QWidget* content) {
    if (content_ == content) return;
    delete content_.data();
    content_ = content;
    if (!content_) {
        setFocusProxy(nullptr);
        return;
    }
    content_->setParent(this);
    // Set at once, not on the (pending) resize event: a hidden window's tree must already have its
    // size when the first frame is rendered offscreen.
    content_->setGeometry(rect());
    setFocusProxy(content_);
    content_->show();
}

bool EngineView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        qCDebug(lcEngine) << "view attached to its window";
    }
    return QWidget::event(event);
}

void EngineView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

}  // namespace engine
