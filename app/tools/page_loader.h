#pragma once
// The paging of the list pages not yet on PagedFeed.
//
// It works on the owner's own fields (page number, whether a further page may exist, whether a
// request is in flight), so they keep their names on the controller. Its rules:
// - one request in flight per list, the first page included: a scroll that comes while any
//   page is on its way asks for nothing;
// - a further page is asked for only while the last page came back full;
// - a failed further page steps the page number back, so a later scroll asks for that same
//   page again instead of skipping it for good.
//
// The owner starts a request with startFirst() or startNext(), and ends it, whatever its
// outcome, with succeeded() or failed() for the page that the start gave.

#include "tools/paged_feed.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>

class PageLoader {
  public:
    PageLoader(qint64& page, bool& hasMore, bool& loading, std::size_t pageSize)
        : page_(page), hasMore_(hasMore), loading_(loading), pageSize_(pageSize) {}
    PageLoader(const PageLoader&) = delete;
    PageLoader& operator=(const PageLoader&) = delete;

    // Page 1, unless a request is in flight; none when nothing is to be asked for.
    std::optional<qint64> startFirst();
    // The page after the last one, when it may exist and nothing is in flight.
    std::optional<qint64> startNext();
    // The page came back with `received` entries: a shorter page than pageSize ends the paging.
    void succeeded(qint64 page, std::size_t received);
    void failed(qint64 page);

    // The scroll position lies within kNearEnd of the end of the scroll extent.
    static bool nearEnd(const ui::ScrollController& scroll) { return paged_feed::nearEnd(scroll); }

  private:
    qint64& page_;
    bool& hasMore_;
    bool& loading_;
    std::size_t pageSize_;
};
