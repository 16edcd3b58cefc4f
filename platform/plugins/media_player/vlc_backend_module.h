#pragma once
// What the libVLC module offers the media kit: the default backend. libVLC and libvlccore cost
// tens of milliseconds to map and relocate, so they stay out of the start-up path: the kit loads
// this module at the first player that needs it (see makeVlcBackend), never before.
//
// Both sides are built by this project with one compiler, so the interface is the kit's own C++
// MediaBackend, reached through one C entry point.

#include "plugins/media_player/media_kit.h"

// A new backend over the module's one libVLC instance, made with instanceArguments() at the
// first call; owned by the caller.
extern "C" using VelmorMediaVlcEntry = media::MediaBackend * (*)(QSize preferred);
inline constexpr char kVelmorMediaVlcSymbol[] = "velmor_media_vlc_backend";

// Makes the module's one libVLC instance now and loads what a first play loads, by plays that
// no one sees or hears; finds out on the way whether there is a sound output (any thread,
// idempotent): false when libVLC cannot start.
extern "C" using VelmorMediaVlcWarmUp = bool(*)();
inline constexpr char kVelmorMediaVlcWarmUpSymbol[] = "velmor_media_vlc_warm_up";
