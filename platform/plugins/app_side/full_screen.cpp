/*
 * Sends the full-screen request over a method channel, but reads the state from the Qt window
 * itself, so a query needs no plugin.
 */
#include "plugins/app_side/full_screen.h"

#include "engine/method_channel.h"
#include "plugins/full_screen/full_screen_channel.h"

#include <QWidget>

namespace full_screen {

void setFullScreen(bool fullScreen) {
    engine::MethodChannel(QString::fromLatin1(kFullScreenChannel))
        .invokeMethod(QString::fromLatin1(kSetFullScreenMethod), fullScreen, {});
}

bool isFullScreen(const QWidget* widget) {
    // A widget without a parent is its own window; null gives false.
    const QWidget* window = widget ? widget->window() : nullptr;
    return window && (window->windowState() & Qt::WindowFullScreen);
}

}  // namespace full_screen
