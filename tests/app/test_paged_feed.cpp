// The paged feed's settings that the browse pages do not cover end to end: a request that
// supersedes the one in flight, page 1 that clears or replaces the list, other codes and the
// failure hooks, a page that ends the list only when empty, a reset, a retry, and a reply that
// comes back to an owner already gone.
#include "tools/paged_feed.h"

#include "kit/task.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTest>

#include <deque>
#include <memory>

namespace {
struct Numbers {
    std::vector<qint64> items;
    int extra = 0;  // beside the list: kept by a page 1 that replaces the list only
    static Numbers fromJson(const kit::json::Json& json) {
        Numbers out;
        for (const auto& v : json.at("data").at("items")) out.items.push_back(v.get<qint64>());
        return out;
    }
};
auto& numberItems(Numbers& e) {
    return e.items;
}

// A reply held until the test answers it.
class Pending : public QObject {
    Q_OBJECT
  signals:
    void answered();

  public:
    qint64 page = 0;
    kit::HttpReply reply;
};

kit::HttpReply replyOf(int status, const QByteArray& body) {
    kit::HttpReply r;
    r.status = status;
    r.bodyText = QString::fromUtf8(body);
    r.body = kit::json::Json::parse(body.toStdString());
    return r;
}

QByteArray itemsBody(qint64 from, int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i) parts << QString::number(from + i);
    return QStringLiteral(R"({"code":1,"msg":"","data":{"items":[%1]}})")
        .arg(parts.join(QLatin1Char(',')))
        .toUtf8();
}

using Feed = PagedFeed<Numbers, numberItems>;

class Owner : public kit::Controller {
  public:
    explicit Owner(std::size_t pageSize, const std::function<void(Feed::Settings&)>& tune = {}) {
        Feed::Settings settings;
        settings.pageSize = pageSize;
        if (tune) tune(settings);
        settings.request = [this] { return get(); };
        settings.name = QStringLiteral("get");
        feed = std::make_unique<Feed>(this, data, page, hasMore, loading, std::move(settings));
    }
    QCoro::Task<> get() {
        return feed->load([out = &pending](qint64 asked) -> QCoro::Task<kit::HttpReply> {
            auto p = std::make_shared<Pending>();
            p->page = asked;
            out->push_back(p);
            co_await qCoro(p.get(), &Pending::answered);
            co_return p->reply;
        });
    }
    // Answers the request for `page` (the oldest such) with the reply.
    bool answer(qint64 page, kit::HttpReply reply) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->page != page) continue;
            auto p = *it;
            pending.erase(it);
            p->reply = std::move(reply);
            emit p->answered();
            // The awaiting coroutine may be resumed from the event loop.
            QCoreApplication::processEvents();
            return true;
        }
        return false;
    }

    kit::Rx<Numbers> data;
    qint64 page = 1;
    bool hasMore = false;
    bool loading = false;
    std::deque<std::shared_ptr<Pending>> pending;
    std::unique_ptr<Feed> feed;
};
}  // namespace

class PagedFeedTest : public QObject {
    Q_OBJECT
  private slots:
    void supersededReplyIsDropped() {
        Owner o(3, [](Feed::Settings& s) {
            s.firstPage = Feed::FirstPage::Clear;
            s.inFlight = Feed::InFlight::Supersede;
        });
        QVERIFY(o.feed->first());
        QVERIFY(o.feed->first());
        QCOMPARE(o.pending.size(), size_t(2));
        // The older request comes back last-but-one and changes nothing.
        QVERIFY(o.answer(1, replyOf(200, itemsBody(10, 3))));
        QVERIFY(o.data().items.empty());
        QVERIFY(o.loading);
        QVERIFY(o.answer(1, replyOf(200, itemsBody(20, 3))));
        QCOMPARE(o.data().items, (std::vector<qint64>{20, 21, 22}));
        QVERIFY(!o.loading && o.hasMore);

        // Page 1 again clears the list at once, before its reply.
        QVERIFY(o.feed->first());
        QVERIFY(o.data().items.empty());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(30, 1))));
        QCOMPARE(o.data().items, (std::vector<qint64>{30}));
        QVERIFY(!o.hasMore);
        QVERIFY(!o.feed->next());
    }

    void failuresStepBackAndOtherCodesReachTheHook() {
        struct Case {
            const char* name;
            int status;  // 0: no reply at all
            const char* body;
            bool hook;
            qint64 pageAfter;  // the hook that takes a code-2 reply over keeps the page
            bool noReply = false;
            bool unreadable = false;
        };
        const Case cases[] = {
            {"status 500", 500, R"({"code":1,"data":{"items":[]}})", false, 1, true},
            {"no reply", 0, "", false, 1, true},
            {"code 2", 200, R"({"code":2,"msg":"login"})", true, 2},
            {"code as text", 200, R"({"code":"1","data":{"items":[]}})", true, 1},
            {"no entity", 200, R"({"code":1,"data":{"items":"x"}})", false, 1, false, true},
            {"not an object", 200, R"([1,2])", false, 1},
        };
        for (const Case& c : cases) {
            int hooked = 0;
            int noReply = 0;
            int unreadable = 0;
            Owner o(2, [&](Feed::Settings& s) {
                s.onOtherCode = [&](const kit::HttpReply& r) {
                    ++hooked;
                    return r.hasCode(2);
                };
                s.onNoReply = [&] { ++noReply; };
                s.onUnreadable = [&] { ++unreadable; };
            });
            QVERIFY(o.feed->first());
            QVERIFY(o.answer(1, replyOf(200, itemsBody(1, 2))));
            QVERIFY(o.feed->next());
            QCOMPARE(o.page, qint64(2));
            QVERIFY2(o.answer(2, c.status ? replyOf(c.status, c.body) : kit::HttpReply{}), c.name);
            QVERIFY2(!o.loading, c.name);
            QVERIFY2(o.page == c.pageAfter, c.name);
            QVERIFY2(o.data().items.size() == 2, c.name);
            QVERIFY2(hooked == (c.hook ? 1 : 0), c.name);
            QVERIFY2(noReply == (c.noReply ? 1 : 0), c.name);
            QVERIFY2(unreadable == (c.unreadable ? 1 : 0), c.name);
            // A later scroll asks for the page after the last one taken.
            QVERIFY2(o.feed->next() && o.page == c.pageAfter + 1, c.name);
            // The request a real client always ends: a frame left waiting would outlive the case.
            QVERIFY2(o.answer(c.pageAfter + 1, replyOf(200, itemsBody(0, 0))), c.name);
        }
    }

    void waitingFeedAsksOnceAndMayGoOnPastShortPages() {
        std::vector<qint64> loadedPages;
        Owner o(5, [&](Feed::Settings& s) {
            s.shortPageEnds = false;
            s.onLoaded = [&](qint64 p) { loadedPages.push_back(p); };
        });
        QVERIFY(o.feed->first());
        QVERIFY(!o.feed->first());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(1, 2))));
        QVERIFY(o.hasMore);
        QVERIFY(o.feed->next());
        QVERIFY(!o.feed->next());
        QCOMPARE(o.pending.size(), size_t(1));
        QVERIFY(o.answer(2, replyOf(200, itemsBody(3, 0))));
        QVERIFY(!o.hasMore);
        QCOMPARE(loadedPages, (std::vector<qint64>{1, 2}));
        QCOMPARE(o.data().items, (std::vector<qint64>{1, 2}));
    }

    // Page 1's items take the list's place only when they come: a failed page 1 keeps what is
    // shown, and the rest of the entity stays; only page 1 is shaped before it is shown.
    void replaceListKeepsTheListUntilPageOneComes() {
        std::vector<qint64> shaped;
        Owner o(2, [&](Feed::Settings& s) {
            s.firstPage = Feed::FirstPage::ReplaceList;
            s.inFlight = Feed::InFlight::Supersede;
            s.onFirstPage = [&](Numbers& n) {
                shaped.push_back(n.items.front());
                n.items.insert(n.items.begin(), 0);
            };
        });
        o.data.update([](Numbers& n) { n.extra = 7; });
        QVERIFY(o.feed->first());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(1, 2))));
        QVERIFY(o.feed->next());
        QVERIFY(o.answer(2, replyOf(200, itemsBody(3, 2))));
        QCOMPARE(o.data().items, (std::vector<qint64>{0, 1, 2, 3, 4}));

        QVERIFY(o.feed->first());
        QCOMPARE(o.data().items.size(), size_t(5));
        QVERIFY(o.answer(1, replyOf(500, "{}")));
        QCOMPARE(o.data().items.size(), size_t(5));
        QVERIFY(o.feed->first());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(9, 1))));
        QCOMPARE(o.data().items, (std::vector<qint64>{0, 9}));
        QCOMPARE(o.data().extra, 7);
        QCOMPARE(shaped, (std::vector<qint64>{1, 9}));
    }

    // With requests that supersede, a further page still waits for the one in flight, and a
    // load the owner starts itself supersedes as well.
    void supersedingFeedStillAsksOneFurtherPageAtATime() {
        Owner o(2, [](Feed::Settings& s) { s.inFlight = Feed::InFlight::Supersede; });
        QVERIFY(o.feed->first());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(1, 2))));
        QVERIFY(o.feed->next());
        QVERIFY(!o.feed->next());
        QCOMPARE(o.pending.size(), size_t(1));
        // The owner's own load, as a test or a retry calls it: the page-2 reply is stale now.
        auto own = o.get();
        QCOMPARE(o.pending.size(), size_t(2));
        QVERIFY(o.answer(2, replyOf(200, itemsBody(3, 2))));
        QCOMPARE(o.data().items.size(), size_t(2));
        QVERIFY(o.loading);
        QVERIFY(o.answer(2, replyOf(200, itemsBody(5, 1))));
        QCOMPARE(o.data().items, (std::vector<qint64>{1, 2, 5}));
        QVERIFY(!o.loading && !o.hasMore);
    }

    // A reset drops the reply in flight and stops paging until page 1 is asked for again.
    void resetDropsTheRequestInFlight() {
        Owner o(2, [](Feed::Settings& s) { s.inFlight = Feed::InFlight::Supersede; });
        QVERIFY(o.feed->first());
        QVERIFY(o.answer(1, replyOf(200, itemsBody(1, 2))));
        QVERIFY(o.feed->next());
        o.feed->reset();
        QVERIFY(!o.loading && !o.hasMore);
        QVERIFY(!o.feed->next());
        QVERIFY(o.answer(2, replyOf(200, itemsBody(3, 2))));
        QCOMPARE(o.data().items.size(), size_t(2));
        QVERIFY(!o.loading && !o.hasMore);
    }

    // The retry asks for the same page again, and nothing once its owner is gone.
    void retryAsksTheSamePageWhileTheOwnerLives() {
        auto o = std::make_unique<Owner>(2, [](Feed::Settings& s) {
            s.onOtherCode = [](const kit::HttpReply& r) { return r.hasCode(2); };
        });
        QVERIFY(o->feed->first());
        QVERIFY(o->answer(1, replyOf(200, itemsBody(1, 2))));
        QVERIFY(o->feed->next());
        QVERIFY(o->answer(2, replyOf(200, R"({"code":2})")));
        const std::function<void()> retry = o->feed->retryWhileOpen();
        retry();
        QCOMPARE(o->pending.size(), size_t(1));
        QCOMPARE(o->pending.front()->page, qint64(2));
        QVERIFY(o->answer(2, replyOf(200, itemsBody(3, 1))));
        QCOMPARE(o->data().items, (std::vector<qint64>{1, 2, 3}));
        o.reset();
        retry();
    }

    // The reply of a page whose owner is gone touches nothing of it.
    void replyAfterTheOwnerIsGone() {
        auto owner = std::make_unique<Owner>(2);
        QVERIFY(owner->feed->first());
        auto pending = owner->pending;
        owner.reset();
        pending.front()->reply = replyOf(200, itemsBody(1, 2));
        emit pending.front()->answered();
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(PagedFeedTest)
#include "test_paged_feed.moc"
