#include "host_window.h"

#include "native_plugins.h"

#include <QWidget>

HostWindow::HostWindow(const engine::EngineProject& project) : project_(project) {}

HostWindow::~HostWindow() {
    viewController_.reset();
}

bool HostWindow::OnCreated() {
    if (!TopLevelWindow::OnCreated()) return false;
    const QRect frame = ClientArea();
    viewController_ =
        std::make_unique<engine::EngineViewController>(frame.width(), frame.height(), project_);
    if (!viewController_->engine() || !viewController_->view()) return false;
    RegisterNativePlugins(viewController_->engine());
    AttachContent(static_cast<QWidget*>(VelmorViewGetWidget(viewController_->view())));
    return true;
}

void HostWindow::OnDestroyed() {
    if (viewController_) {
        // Cleared first: events that the shut-down sends the window find no engine.
        auto controller = std::move(viewController_);
        controller.reset();
    }
    TopLevelWindow::OnDestroyed();
}

bool HostWindow::HandleMessage(QWidget* window, QEvent* event) {
    if (viewController_ && viewController_->HandleTopLevelEvent(window, event)) return true;
    // X11 brings no font-change message to the window; the engine's font reload has no trigger
    // here.
    return TopLevelWindow::HandleMessage(window, event);
}
