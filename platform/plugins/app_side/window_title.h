#pragma once
// The application's client of the window title and visibility plugin. Neither call waits for the
// answer; without the plugin nothing happens.

#include <QString>

namespace window_title {

void setVisibility(bool visible);
void setTitle(const QString& title);

}  // namespace window_title
