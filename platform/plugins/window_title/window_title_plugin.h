#pragma once
// The window title and visibility plugin: shows or hides the host's window and sets its title.

#include "engine/engine.h"

extern "C" VELMOR_ENGINE_EXPORT void WindowTitlePluginRegisterWithRegistrar(
    VelmorPluginRegistrarRef registrar);
