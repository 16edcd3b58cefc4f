#include "plugins/browser_view/browser_view_plugin.h"

#include <unistd.h>
#include <QByteArray>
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
    // The GL context that QtWebEngine shares is not asked for here: made with the application,
    // it would load the GL driver at every start. The browser controller makes it just before
    // the first page.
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
