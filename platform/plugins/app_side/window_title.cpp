/*
 * Sends each call as one method message over the plugin's channel, through a channel object made
 * for that call alone and with an empty reply callback.
 */
#include "plugins/app_side/window_title.h"

#include "engine/method_channel.h"
#include "plugins/window_title/window_title_channel.h"

namespace window_title {

void setVisibility(bool visible) {
    engine::MethodChannel(QString::fromLatin1(kWindowTitleChannel))
        .invokeMethod(QString::fromLatin1(kSetVisibilityMethod), visible, {});
}

void setTitle(const QString& title) {
    engine::MethodChannel(QString::fromLatin1(kWindowTitleChannel))
        .invokeMethod(QString::fromLatin1(kSetTitleMethod), title, {});
}

}  // namespace window_title
