/*
 * Moves a list's page number on and back as requests start and end, with the loading flag as the
 * gate between them.
 */
#include "tools/page_loader.h"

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
    // After page 3 fails the number is 2, so startNext() gives 3 again.
    if (page > 1) page_ = page - 1;
}
