#pragma once
// What the parts of the engine library share among themselves.

#include "engine/engine.h"

namespace engine::internal {

// Drops the native channel handlers a plugin installed (its engine is shutting down).
void dropNativeHandlersOf(VelmorPluginRegistrarRef owner);

// False once the engine has shut down: calls with a stale handle then answer nothing.
bool isLive(VelmorEngineRef engine);

}  // namespace engine::internal
