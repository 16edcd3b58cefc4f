#pragma once
// The embedded browser's plugin library. It stays small on purpose: the host loads it at start,
// and the browser engine (QtWebEngine) must not come with it; the web view is created only while
// a page needs it.

#include "engine/engine.h"

extern "C" {
// The browser's process start-up, the host's first step: only what must precede the application
// object. The result is 0; the host does not read it.
VELMOR_ENGINE_EXPORT int initBrowserProcesses(void);

VELMOR_ENGINE_EXPORT void BrowserViewPluginRegisterWithRegistrar(
    VelmorPluginRegistrarRef registrar);
}

namespace browser_view {
// The registrar the host registered the plugin with; null without a host or after shut-down.
VELMOR_ENGINE_EXPORT VelmorPluginRegistrarRef pluginRegistrar();
}  // namespace browser_view
