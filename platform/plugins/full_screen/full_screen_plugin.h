#pragma once
// The full-screen plugin: switches the host's window in and out of full screen.

#include "engine/engine.h"

extern "C" VELMOR_ENGINE_EXPORT void FullScreenPluginRegisterWithRegistrar(
    VelmorPluginRegistrarRef registrar);

namespace full_screen {
// The registrar the host registered the plugin with; null without a host or after shut-down.
VELMOR_ENGINE_EXPORT VelmorPluginRegistrarRef pluginRegistrar();
}  // namespace full_screen
