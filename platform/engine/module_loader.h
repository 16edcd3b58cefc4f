#pragma once
// Modules the program loads at their first use instead of at start-up (the browser engine, the
// libVLC half of the media kit), so that a start maps none of their libraries.

#include "engine/engine.h"

#include <QString>

namespace engine {

// The module beside the executable when it was installed there, else where the build put it;
// empty when neither exists.
VELMOR_ENGINE_EXPORT QString modulePath(const QString& builtPath);

// Loads the module at an absolute `path` and resolves `symbol`. The module stays loaded for the
// run: objects of it and the threads it starts may outlive any page. Nothing on failure, with
// the reason in *error.
VELMOR_ENGINE_EXPORT QFunctionPointer loadModuleSymbol(const QString& path, const char* symbol,
                                                       QString* error);

}  // namespace engine
