#pragma once
// The paging of a list that grows as the viewer scrolls, one feed per list page over the
// page's entity. Each screen's own differences are settings, not branches of its own.
//
// The feed works on the owner's own fields (page number, whether a further page may exist,
// whether a request is in flight, the observable entity), so they keep their names on the
// controller. Its rules:
// - a further page is asked for only while the last page came back full (a short page ends the
//   list), or, with `shortPageEnds` off, while the last page brought anything at all; and never
//   while a request is out, so a burst of scroll notices asks once;
// - a failed further page steps the page number back, so a later scroll asks for that same
//   page again instead of skipping it for good;
// - a reply is taken only from a live, open owner and only for the newest request: with
//   `InFlight::Wait` page 1 asked for while a request is out asks for nothing, with
//   `InFlight::Supersede` every new request (page 1 or any other, however it was started)
//   makes the ones before it stale;
// - a reply counts when its status is 2xx, its `code` is 1 and its body parses as the entity;
//   another code goes to `onOtherCode`.
//
// `ItemsOf` names the entity's list: a function that gives a reference to it.

#include "kit/guard.h"
#include "kit/http_client.h"
#include "kit/json.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "kit/task.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace ui {
class ScrollController;
}
class QLoggingCategory;

namespace paged_feed {
// Within this many design units of the end, the next page is asked for.
inline constexpr double kNearEnd = 150;
// Which of the window's sides scales the distance to the end.
enum class ScaledBy { Width, Height };
// The scroll position lies within `designUnits` (scaled by `by`) of the end of the scroll
// extent, on the one view the controller drives.
bool nearEnd(const ui::ScrollController& scroll, double designUnits = kNearEnd,
             ScaledBy by = ScaledBy::Width);
}  // namespace paged_feed

// The developer log of the browsing pages (off unless enabled with QT_LOGGING_RULES).
const QLoggingCategory& lcBrowseLog();
// Writes a reply's body to a developer log (the browsing pages' by default), with its secrets
// masked.
void logReplyBody(const kit::HttpReply& reply);
void logReplyBody(const QLoggingCategory& log, const kit::HttpReply& reply);

template <class Entity, auto ItemsOf>
class PagedFeed {
  public:
    enum class FirstPage {
        Append,       // page 1 is appended to what is held
        Replace,      // page 1 replaces the whole entity (the info beside the list too)
        Clear,        // the list is emptied when page 1 is asked for; the reply is appended
        ReplaceList,  // page 1's items take the list's place when they come; the rest stays
    };
    enum class InFlight { Wait, Supersede };

    struct Settings {
        std::size_t pageSize = 0;
        // The owner's own call that asks for the page numbered `page` (it calls load()), and
        // the name a failure of it is printed under.
        std::function<QCoro::Task<>()> request;
        QString name;
        FirstPage firstPage = FirstPage::Append;
        InFlight inFlight = InFlight::Wait;
        bool shortPageEnds = true;
        // How near the end of the list a scroll asks for the next page.
        double nearEnd = paged_feed::kNearEnd;
        paged_feed::ScaledBy nearEndScaledBy = paged_feed::ScaledBy::Width;
        // Where the bodies of the replies taken are written; none when null.
        const QLoggingCategory& (*log)() = lcBrowseLog;
        // Page 1 as it came, before it is shown (a row of the page's own goes in front).
        std::function<void(Entity&)> onFirstPage;
        // After every page taken (with its number), once the feed's fields are up to date.
        std::function<void(qint64)> onLoaded;
        // A 2xx reply whose `code` is not 1. True when the hook takes the reply over (it asks
        // for the same page again, as a retry after a login does): the page does not step back.
        std::function<bool(const kit::HttpReply&)> onOtherCode;
        // The request failed without a reply, or its status is outside 2xx.
        std::function<void()> onNoReply;
        // A reply with `code` 1 whose body is no entity.
        std::function<void()> onUnreadable;
    };
    using Fetch = std::function<QCoro::Task<kit::HttpReply>(qint64 page)>;

    PagedFeed(kit::Controller* owner, kit::Rx<Entity>& data, qint64& page, bool& hasMore,
              bool& loading, Settings settings)
        : owner_(owner),
          data_(data),
          page_(page),
          hasMore_(hasMore),
          loading_(loading),
          settings_(std::move(settings)) {}
    PagedFeed(const PagedFeed&) = delete;
    PagedFeed& operator=(const PagedFeed&) = delete;

    // Asks for page 1; false when nothing was asked for.
    bool first() {
        if (loading_ && settings_.inFlight == InFlight::Wait) return false;
        page_ = 1;
        if (settings_.firstPage == FirstPage::Clear)
            data_.update([](Entity& held) { ItemsOf(held).clear(); });
        start();
        return true;
    }
    // Asks for the page after the last one, when it may exist and nothing is in flight.
    bool next() {
        if (!hasMore_ || loading_) return false;
        page_ += 1;
        start();
        return true;
    }
    // The scroll listener: near the end, the next page.
    bool scrolled(const ui::ScrollController& scroll) {
        return paged_feed::nearEnd(scroll, settings_.nearEnd, settings_.nearEndScaledBy) && next();
    }
    // Asks for the page last asked for once more (a retry after a login).
    void retry() { start(); }
    // `retry` as a callback that may be kept past the owner's end: it asks only while the
    // owner lives and is open. The feed lives inside its owner, so it lives as long.
    std::function<void()> retryWhileOpen() {
        return [owner = QPointer<kit::Controller>(owner_), this] {
            if (owner && !owner->isClosed()) retry();
        };
    }
    // Every request in flight stops counting, and paging stops until page 1 is asked for again
    // (the page's list is about to be emptied).
    void reset() {
        latest_.invalidate();
        loading_ = false;
        hasMore_ = false;
    }

    // Loads the page numbered `page` with `fetch`, which is kept (with what it holds) until the
    // reply is in.
    QCoro::Task<> load(Fetch fetch) {
        const qint64 asked = page_;
        // Called by the owner itself too (a retry, its first page): it is in flight all the same.
        loading_ = true;
        const kit::Latest::Ticket ticket =
            settings_.inFlight == InFlight::Supersede ? latest_.next() : latest_.current();
        std::optional<kit::HttpReply> got;
        try {
            got = co_await kit::guarded(owner_, latest_, ticket, [&] { return fetch(asked); });
        } catch (...) {
            // The guard hands a failure on only while the owner lives and the request is newest.
            failed(asked);
            if (settings_.onNoReply) settings_.onNoReply();
            throw;
        }
        // A page that closed meanwhile, or a newer request, leaves nothing to do.
        if (!got) co_return;
        const kit::HttpReply& reply = *got;
        if (settings_.log) logReplyBody(settings_.log(), reply);
        if (!reply.isOk()) {
            failed(asked);
            if (settings_.onNoReply) settings_.onNoReply();
            co_return;
        }
        if (!reply.map()) {
            failed(asked);
            co_return;
        }
        if (!reply.hasCode(1)) {
            // A hook that takes the reply over asks for this same page again itself.
            const bool taken = settings_.onOtherCode && settings_.onOtherCode(reply);
            if (taken) {
                loading_ = false;
            } else {
                failed(asked);
            }
            co_return;
        }
        auto parsed = kit::json::tryParse<Entity>(*reply.map());
        if (!parsed) {
            failed(asked);
            if (settings_.onUnreadable) settings_.onUnreadable();
            co_return;
        }
        const std::size_t received = ItemsOf(*parsed).size();
        const bool firstPage = asked <= 1;
        if (firstPage && settings_.onFirstPage) settings_.onFirstPage(*parsed);
        if (firstPage && settings_.firstPage == FirstPage::Replace) {
            data_.set(std::move(*parsed));
        } else {
            const bool replaceList = firstPage && settings_.firstPage == FirstPage::ReplaceList;
            data_.update([&](Entity& held) {
                auto& list = ItemsOf(held);
                if (replaceList) list.clear();
                auto& more = ItemsOf(*parsed);
                list.insert(list.end(), std::make_move_iterator(more.begin()),
                            std::make_move_iterator(more.end()));
            });
        }
        loading_ = false;
        hasMore_ = settings_.shortPageEnds ? received >= settings_.pageSize : received > 0;
        if (settings_.onLoaded) settings_.onLoaded(asked);
    }

  private:
    void start() {
        loading_ = true;
        latest_.next();
        kit::spawn(settings_.request(), settings_.name);
    }
    void failed(qint64 asked) {
        loading_ = false;
        if (asked > 1) page_ = asked - 1;
    }

    kit::Controller* owner_;
    kit::Rx<Entity>& data_;
    qint64& page_;
    bool& hasMore_;
    bool& loading_;
    Settings settings_;
    kit::Latest latest_;
};
