/*
 * Ties the engine's life to the window's: OnCreated builds the view controller at the client
 * area's size, HandleMessage offers it the messages before the base, and OnDestroyed releases it.
 * A null viewController_ means no engine, and messages then go straight to the base.
 */
#include "host_window.h"

#include "native_plugins.h"

HostWindow::HostWindow(const engine::EngineProject& project) : project_(project) {}

HostWindow::~HostWindow() {
    // Needed here: when the base destructor calls Destroy, its OnDestroyed call no longer reaches
    // this class.
    viewController_.reset();
}

bool HostWindow::OnCreated() {
    if (!Win32Window::OnCreated()) return false;
    const RECT frame = ClientArea();
    viewController_ = std::make_unique<engine::EngineViewController>(
        frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!viewController_->engine() || !viewController_->view()) return false;
    RegisterNativePlugins(viewController_->engine());
    AttachContent(static_cast<HWND>(VelmorViewGetWidget(viewController_->view())));
    return true;
}

void HostWindow::OnDestroyed() {
    if (viewController_) {
        // Cleared first: messages that the shut-down sends the window find no engine.
        auto controller = std::move(viewController_);
        controller.reset();
    }
    Win32Window::OnDestroyed();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (viewController_) {
        LRESULT result = 0;
        if (viewController_->HandleTopLevelMessage(window, message, wparam, lparam, &result)) {
            return result;
        }
    }
    if (message == WM_FONTCHANGE && viewController_) viewController_->ReloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
