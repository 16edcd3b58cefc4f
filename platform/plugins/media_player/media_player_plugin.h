#pragma once
// The media player plugin. The application links this library and calls the media kit through
// its C++ interface; the host registers it so the kit can reach the engine's view.

#include "engine/engine.h"

extern "C" VELMOR_ENGINE_EXPORT void MediaPlayerPluginRegisterWithRegistrar(
    VelmorPluginRegistrarRef registrar);

namespace media {
// The registrar the host registered the plugin with; null without a host or after shut-down.
VELMOR_ENGINE_EXPORT VelmorPluginRegistrarRef pluginRegistrar();
}  // namespace media
