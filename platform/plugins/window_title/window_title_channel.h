#pragma once
// The window title and visibility channel, shared by the plugin and the application's client.

inline constexpr char kWindowTitleChannel[] = "velmor/window_title";
inline constexpr char kSetVisibilityMethod[] = "setVisibility";  // argument: bool
inline constexpr char kSetTitleMethod[] = "setTitle";            // argument: text
