#pragma once
// The host's native plugins, in their registration order. Compiled into both hosts, so that the
// Linux and the Windows host register the same plugins in the same order.

#include "engine/engine.h"

// Registers the six native plugins with the engine, in the order of the table: each asks the
// engine for the registrar under its name and hands it to the plugin's registration function.
void RegisterNativePlugins(VelmorEngineRef engine);
