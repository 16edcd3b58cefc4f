#pragma once
// The media kit's initialisation: the first thing the application does, before any page can
// make a player. libVLC is loaded with this library; its instance is made at the first player.

#include "engine/engine.h"

namespace media {
// Synchronous and idempotent; false when libVLC cannot be used (the player then shows nothing).
VELMOR_ENGINE_EXPORT bool initialize();
VELMOR_ENGINE_EXPORT bool isInitialized();
}  // namespace media
