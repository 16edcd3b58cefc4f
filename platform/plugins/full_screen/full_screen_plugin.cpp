#include "plugins/full_screen/full_screen_plugin.h"

namespace {
VelmorPluginRegistrarRef registered = nullptr;
}

namespace full_screen {
VelmorPluginRegistrarRef pluginRegistrar() {
    return registered;
}
}  // namespace full_screen

void FullScreenPluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    registered = registrar;
    VelmorPluginRegistrarSetDestructionHandler(
        registrar, [](void*) { registered = nullptr; }, nullptr);
}
