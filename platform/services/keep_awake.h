#pragma once
// Keeps the screen from blanking while the application runs: the desktop's screen saver is asked
// to hold off (org.freedesktop.ScreenSaver Inhibit on the session bus). Without a session bus, or
// without a screen saver service on it, nothing happens and nothing is reported: the switch is
// a wish, not a requirement.
//
// The inhibition belongs to this process's bus connection, so it also ends when the program
// ends.

namespace services::keep_awake {

// Switches keeping awake on or off. Switching on twice asks once.
void setEnabled(bool enabled);
// Whether the switch is on (whether or not a screen saver took the request).
bool isEnabled();
// Whether a screen saver confirmed the request (it answers asynchronously).
bool isInhibited();

}  // namespace services::keep_awake
