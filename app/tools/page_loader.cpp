#include "tools/page_loader.h"

#include "kit/config.h"
#include "kit/http_client.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcBrowse, "velmor.browse", QtWarningMsg)

std::optional<qint64> PageLoader::startFirst() {
    if (loading_) return std::nullopt;
    loading_ = true;
    page_ = 1;
    return page_;
}

std::optional<qint64> PageLoader::startNext() {
    if (loading_ || !hasMore_) return std::nullopt;
    loading_ = true;
    page_ += 1;
    return page_;
}

void PageLoader::succeeded(qint64 page, std::size_t received) {
    if (page != page_) return;
    loading_ = false;
    hasMore_ = received >= pageSize_;
}

void PageLoader::failed(qint64 page) {
    if (page != page_) return;
    loading_ = false;
    if (page > 1) page_ = page - 1;
}

bool PageLoader::nearEnd(const ui::ScrollController& scroll) {
    if (scroll.positionCount() != 1) return false;
    return std::abs(scroll.maxScrollExtent() - scroll.offset()) < ui::w(kNearEnd);
}

const QLoggingCategory& lcBrowseLog() {
    return lcBrowse();
}

void logReplyBody(const kit::HttpReply& reply) {
    qCDebug(lcBrowse).noquote() << QString::fromUtf8(kit::config::redactedBody(reply));
}
