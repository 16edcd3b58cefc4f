#pragma once
// The application's client of the full-screen plugin. The call does not wait for the answer;
// without the plugin nothing happens.

class QWidget;

namespace full_screen {

// Makes the host's window full screen, or returns it to the state it had before.
void setFullScreen(bool fullScreen);

// Whether the window that shows widget is full screen now.
bool isFullScreen(const QWidget* widget);

}  // namespace full_screen
