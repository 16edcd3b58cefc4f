/*
 * Keeps the registrar the host hands over until its destruction handler clears it, so a later
 * caller gets null, not a stale reference.
 */
#include "plugins/media_player/media_player_plugin.h"

namespace {
VelmorPluginRegistrarRef registered = nullptr;
}

namespace media {
VelmorPluginRegistrarRef pluginRegistrar() {
    return registered;
}
}  // namespace media

void MediaPlayerPluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    registered = registrar;
    VelmorPluginRegistrarSetDestructionHandler(
        registrar, [](void*) { registered = nullptr; }, nullptr);
}
