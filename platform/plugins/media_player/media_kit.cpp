#include "plugins/media_player/media_kit.h"

#include <vlc/vlc.h>

namespace media {

namespace {
bool initialized = false;
}

bool initialize() {
    if (initialized) return true;
    // Asking libVLC for its version proves the library resolved without making an instance.
    initialized = libvlc_get_version() != nullptr;
    return initialized;
}

bool isInitialized() { return initialized; }

}  // namespace media
