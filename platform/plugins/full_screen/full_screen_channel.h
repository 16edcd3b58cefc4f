#pragma once
// The full-screen channel, shared by the plugin and the application's client.

inline constexpr char kFullScreenChannel[] = "velmor/full_screen";
inline constexpr char kSetFullScreenMethod[] = "setFullScreen";  // argument: bool
