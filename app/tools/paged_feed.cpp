/*
 * Measures how near a scroll position is to its end, and writes reply bodies to a developer log
 * after redactedBody() has masked them.
 */
#include "tools/paged_feed.h"

#include "kit/config.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcBrowse, "velmor.browse", QtWarningMsg)

bool paged_feed::nearEnd(const ui::ScrollController& scroll, double designUnits, ScaledBy by) {
    // With no view or several attached there is no single extent to measure.
    if (scroll.positionCount() != 1) return false;
    const double within = by == ScaledBy::Height ? ui::h(designUnits) : ui::w(designUnits);
    // The absolute value treats a position 40 past the end like one 40 before it.
    return std::abs(scroll.maxScrollExtent() - scroll.offset()) < within;
}

const QLoggingCategory& lcBrowseLog() {
    return lcBrowse();
}

void logReplyBody(const kit::HttpReply& reply) {
    logReplyBody(lcBrowse(), reply);
}

void logReplyBody(const QLoggingCategory& log, const kit::HttpReply& reply) {
    qCDebug(log).noquote() << QString::fromUtf8(kit::config::redactedBody(reply));
}
