#pragma once
// What the in-process tests may ask the stand-in engine beyond the engine's own interface.

#include "engine/engine.h"

// The registered window message that the stand-in's top-level hook claims; its result is the
// message's wparam + 1.
#define VELMOR_STUB_CLAIMED_MESSAGE L"VelmorStubEngineClaim"

#ifdef __cplusplus
extern "C" {
#endif
// How often the view tree was asked to lay its text out again.
VELMOR_ENGINE_EXPORT int VelmorStubFontReloadCount(void);
// The plugin name the registrar was asked for under, or null for no registrar.
VELMOR_ENGINE_EXPORT const char* VelmorStubRegistrarName(VelmorPluginRegistrarRef registrar);
#ifdef __cplusplus
}
#endif
