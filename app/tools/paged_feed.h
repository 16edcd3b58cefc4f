#pragma once
// The paging of a list that grows as the viewer scrolls, one feed per list page over the
// page's entity. Each screen's own differences are settings, not branches of its own.
//
// The feed works on the owner's own fields (page number, whether a further page may exist,
// whether a request is in flight, the observable entity), so they keep their names on the
// controller. Its rules:
// - a further page is asked for only while the last page came back full (a short page ends the
//   list), or, with `shortPageEnds` off, while the last page brought anything at all;
// - a failed further page steps the page number back, so a later scroll asks for that same
//   page again instead of skipping it for good;
// - a reply is taken only from a live, open owner and only for the newest request: with
//   `InFlight::Wait` a start while a request is out asks for nothing, with `InFlight::Supersede`
//   the new request makes the one before it stale;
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
// Within this many design units (width-scaled) of the end, the next page is asked for.
inline constexpr double kNearEnd = 150;
// The scroll position lies within kNearEnd of the end of the scroll extent.
bool nearEnd(const ui::ScrollController& scroll);
}  // namespace paged_feed

// The developer log of the browsing pages (off unless enabled with QT_LOGGING_RULES).
const QLoggingCategory& lcBrowseLog();
// Writes a reply's body to the developer log, with its secrets masked.
void logReplyBody(const kit::HttpReply& reply);

template <class Entity, auto ItemsOf>
class PagedFeed {
  public:
    enum class FirstPage {
        Append,   // page 1 is appended to what is held
        Replace,  // page 1 replaces the whole entity (the info beside the list too)
        Clear,    // the list is emptied when page 1 is asked for; the reply is appended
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
        // After every page taken (with its number), once the feed's fields are up to date.
        std::function<void(qint64)> onLoaded;
        // A 2xx reply whose `code` is not 1. True when the hook takes the reply over (it asks
        // for the same page again, as a retry after a login does): the page does not step back.
        std::function<bool(const kit::HttpReply&)> onOtherCode;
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
    // Asks for the page after the last one, when it may exist.
    bool next() {
        if (!hasMore_ || (loading_ && settings_.inFlight == InFlight::Wait)) return false;
        page_ += 1;
        start();
        return true;
    }
    // The scroll listener: near the end, the next page.
    bool scrolled(const ui::ScrollController& scroll) {
        return paged_feed::nearEnd(scroll) && next();
    }

    // Loads the page numbered `page` with `fetch`, which is kept (with what it holds) until the
    // reply is in.
    QCoro::Task<> load(Fetch fetch) {
        const qint64 asked = page_;
        const kit::Latest::Ticket ticket = latest_.current();
        std::optional<kit::HttpReply> got;
        try {
            got = co_await kit::guarded(owner_, latest_, ticket, fetch(asked));
        } catch (...) {
            // The guard hands a failure on only while the owner lives and the request is newest.
            failed(asked);
            throw;
        }
        // A page that closed meanwhile, or a newer request, leaves nothing to do.
        if (!got) co_return;
        const kit::HttpReply& reply = *got;
        logReplyBody(reply);
        if (!reply.isOk() || !reply.map()) {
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
            co_return;
        }
        const std::size_t received = ItemsOf(*parsed).size();
        if (asked <= 1 && settings_.firstPage == FirstPage::Replace) {
            data_.set(std::move(*parsed));
        } else {
            data_.update([&](Entity& held) {
                auto& list = ItemsOf(held);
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
