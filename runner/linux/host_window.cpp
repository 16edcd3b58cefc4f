#include "host_window.h"

#include "plugins/browser_view/browser_view_plugin.h"
#include "plugins/full_screen/full_screen_plugin.h"
#include "plugins/media_player/media_player_plugin.h"
#include "plugins/sqlite_libraries/sqlite_libraries_plugin.h"
#include "plugins/window_frame/window_frame_plugin.h"
#include "plugins/window_title/window_title_plugin.h"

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

void RegisterNativePlugins(VelmorEngineRef engine) {
    using Registration = void (*)(VelmorPluginRegistrarRef);
    static constexpr struct {
        const char* name;
        Registration registerWith;
    } kPlugins[] = {
        {"WindowFramePlugin", &WindowFramePluginRegisterWithRegistrar},
        {"MediaPlayerPlugin", &MediaPlayerPluginRegisterWithRegistrar},
        {"FullScreenPlugin", &FullScreenPluginRegisterWithRegistrar},
        {"SqliteLibrariesPlugin", &SqliteLibrariesPluginRegisterWithRegistrar},
        {"BrowserViewPlugin", &BrowserViewPluginRegisterWithRegistrar},
        {"WindowTitlePlugin", &WindowTitlePluginRegisterWithRegistrar},
    };
    for (const auto& plugin : kPlugins) {
        plugin.registerWith(VelmorEngineGetPluginRegistrarForPlugin(engine, plugin.name));
    }
}
