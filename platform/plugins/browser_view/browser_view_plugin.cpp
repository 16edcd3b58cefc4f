#include "plugins/browser_view/browser_view_plugin.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QtGlobal>

namespace {
VelmorPluginRegistrarRef registered = nullptr;
}

namespace browser_view {
VelmorPluginRegistrarRef pluginRegistrar() {
    return registered;
}
}  // namespace browser_view

int initBrowserProcesses(void) {
    // QtWebEngine shares its GL contexts with the application's; that must be set before the
    // application object exists, even though the browser itself is loaded much later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start its sandbox as root (CI containers); only then is it turned off.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    return 0;
}

void BrowserViewPluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    registered = registrar;
    VelmorPluginRegistrarSetDestructionHandler(
        registrar, [](void*) { registered = nullptr; }, nullptr);
}
