/*
 * Owns a top-level widget and routes its events through the virtual HandleMessage() before Qt's
 * own handling. OpenWindow() creates the surface, lets OnCreated() fill it and then shows it. A
 * close is followed by a queued call that leads through OnClosed() to Destroy(), which
 * OpenWindow() and the destructor also use.
 */
#include "top_level_window.h"

#include "engine/engine.h"
#include "plugins/window_frame/window_frame_plugin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

int TopLevelWindow::activeWindowCount_ = 0;

// The window widget itself: hands its events, and its requests to become visible, to the owner.
class TopLevelWindow::Surface : public QWidget {
  public:
    explicit Surface(TopLevelWindow* owner) : owner_(owner) {
        setObjectName(QString::fromLatin1(kHostWindowClassName));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void release() { owner_ = nullptr; }

    void setVisible(bool visible) override {
        if (visible && owner_ && !isVisible()) {
            QEvent request(QEvent::Type(VELMOR_TOP_LEVEL_SHOW_REQUEST));
            // An owner that returns true keeps the window hidden, and OpenWindow() still reports
            // success.
            if (owner_->HandleMessage(this, &request)) return;
        }
        QWidget::setVisible(visible);
    }

  protected:
    bool event(QEvent* event) override {
        if (owner_ && owner_->HandleMessage(this, event)) return true;
        return QWidget::event(event);
    }

  private:
    TopLevelWindow* owner_;
};

TopLevelWindow::TopLevelWindow() {
    ++activeWindowCount_;
}

TopLevelWindow::~TopLevelWindow() {
    --activeWindowCount_;
    // Derived parts are already gone here, so the call inside reaches this class's OnDestroyed();
    // a subclass must release its own resources in its destructor.
    Destroy();
}

bool TopLevelWindow::OpenWindow(const QString& title, QPoint origin, QSize size) {
    Destroy();
    auto* surface = new Surface(this);
    surface->setWindowTitle(title);
    surface->setGeometry(QRect(origin, size));
    // Set before OnCreated(), which may need ClientArea() and AttachContent().
    windowHandle_ = surface;
    if (!OnCreated()) return false;
    surface->show();
    return true;
}

void TopLevelWindow::Destroy() {
    // Runs while the surface still exists, and also when no window was ever opened, so overrides
    // must cope with having nothing to release.
    OnDestroyed();
    if (windowHandle_) {
        auto* surface = static_cast<Surface*>(windowHandle_.data());
        surface->release();
        windowHandle_ = nullptr;
        delete surface;
    }
}

QRect TopLevelWindow::ClientArea() const {
    return windowHandle_ ? windowHandle_->rect() : QRect();
}

void TopLevelWindow::AttachContent(QWidget* child) {
    childContent_ = child;
    if (!child || !windowHandle_) return;
    child->setParent(windowHandle_);
    child->setGeometry(ClientArea());
    // Changing the parent hides a widget, so it has to be shown again.
    child->show();
    child->setFocus(Qt::OtherFocusReason);
}

QWidget* TopLevelWindow::GetHandle() const {
    return windowHandle_;
}

bool TopLevelWindow::HandleMessage(QWidget* window, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (childContent_) childContent_->setGeometry(window->rect());
            break;
        case QEvent::WindowActivate:
            if (childContent_) childContent_->setFocus(Qt::ActiveWindowFocusReason);
            break;
        case QEvent::Close:
            // The window goes once Qt has finished closing it, outside its own event handling.
            QMetaObject::invokeMethod(
                window,
                [this, window] {
                    // A window still visible by now refused the close and is kept. The call is
                    // dropped if the window is deleted first.
                    if (!window->isVisible()) OnClosed();
                },
                Qt::QueuedConnection);
            break;
        default:
            break;
    }
    return false;
}

void TopLevelWindow::OnClosed() {
    Destroy();
    if (quitWhenClosed_) QCoreApplication::quit();
}
