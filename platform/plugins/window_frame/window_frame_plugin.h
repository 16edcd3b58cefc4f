#pragma once
// The window-frame kit's native half (linked into the host).

#include "engine/engine.h"

extern "C" {

// Fixes the kit's flags (VELMOR_FRAME_*); called from a static initialiser of the host, before
// its entry point. Returns the flags now in force.
unsigned int WindowFrameConfigure(unsigned int flags);

void WindowFramePluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar);
}

// The class name the host gives its top-level window (on Linux the widget's object name, on
// Windows its window class); the kit finds the window by it.
inline constexpr char kHostWindowClassName[] = "VIDEO_HOST_WINDOW";
#if defined(_WIN32)
// The same name as the Win32 window class of the host's top-level window.
inline constexpr wchar_t kHostWindowClassNameW[] = L"VIDEO_HOST_WINDOW";
#endif
