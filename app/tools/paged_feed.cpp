#include "tools/paged_feed.h"

#include "kit/config.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcBrowse, "velmor.browse", QtWarningMsg)

bool paged_feed::nearEnd(const ui::ScrollController& scroll) {
    if (scroll.positionCount() != 1) return false;
    return std::abs(scroll.maxScrollExtent() - scroll.offset()) < ui::w(kNearEnd);
}

const QLoggingCategory& lcBrowseLog() {
    return lcBrowse();
}

void logReplyBody(const kit::HttpReply& reply) {
    qCDebug(lcBrowse).noquote() << QString::fromUtf8(kit::config::redactedBody(reply));
}
