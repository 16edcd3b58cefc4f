#pragma once
// The plugin that provides the SQLite library to the application.

#include "engine/engine.h"

extern "C" VELMOR_ENGINE_EXPORT void SqliteLibrariesPluginRegisterWithRegistrar(
    VelmorPluginRegistrarRef registrar);
