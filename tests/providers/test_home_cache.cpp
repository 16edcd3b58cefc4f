// The home-feed client: its addresses, the 300 s forced cache on the kit's clock, the store's
// limits, the fallback to the store on a failure (not on 401 or 403), and what is never cached.

#include "http_peer.h"
#include "provider_fixture.h"
#include "stream_peer.h"

#include "providers/home_cache_provider.h"

using fixture::run;
using kit::json::Json;

namespace {
const std::string kMovie = "/app_tv_v1/home/Movie_home";

kit::HttpReply replyOfSize(qint64 bodyBytes) {
    kit::HttpReply reply;
    reply.status = 200;
    reply.bodyText = QString(bodyBytes, QLatin1Char('x'));
    return reply;
}

// Runs the task and gives the status of the error it ends with, or 0 when it did not fail.
int failureStatus(QCoro::Task<Json> task) {
    try {
        run(std::move(task));
    } catch (const kit::HttpError& e) {
        return e.reply().status.value_or(-1);
    }
    return 0;
}
}  // namespace

class HomeCacheTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service service;

    size_t sent(const std::string& path) { return service->requests(path).size(); }

  private slots:
    void initTestCase() { service.start(); }
    void init() {
        fixture::useOrigin(fixture::q(service->origin()));
        fixture::freshSettings(dir);
        service->clearOverrides();
        service->clearRequests();
        kit::Time::setManual(true);
    }
    void cleanup() { kit::Time::setManual(false); }

    void storeLimits() {
        MemoryCacheStore store;
        QVERIFY(store.set("max", {replyOfSize(512'000), 0}));
        QVERIFY(!store.set("over", {replyOfSize(512'001), 0}));
        QVERIFY(!store.contains("over"));
        store.remove("max");

        // 14 entries of 500,000 bytes fit in 7,340,032; the 15th pushes out the least recently
        // used, which a read has made entry 1 rather than entry 0.
        for (int i = 0; i < 14; ++i) store.set(QByteArray::number(i), {replyOfSize(500'000), 0});
        QCOMPARE(store.count(), 14);
        QVERIFY(store.get("0"));
        store.set("14", {replyOfSize(500'000), 0});
        QCOMPARE(store.count(), 14);
        QVERIFY(store.contains("0"));
        QVERIFY(!store.contains("1"));
        QVERIFY(store.totalBytes() <= MemoryCacheStore::kMaxTotalBytes);

        kit::HttpReply withHeaders = replyOfSize(10);
        withHeaders.headers = {{"ab", "cde"}};
        QCOMPARE(MemoryCacheStore::sizeOf(withHeaders), 15);
    }

    void feedAddressesCarryTheCommonQuery() {
        HomeCacheProvider home;
        run(home.getMovie(1));
        fixture::setSetting("auth", "t k");
        fixture::setSetting("lang", "zh");
        run(home.getMovie(2));
        const auto log = service->requests(kMovie);
        QCOMPARE(log.size(), size_t(2));
        QCOMPARE(log[0].rawQuery, std::string("lang=ug&page=1&limit=60"));
        QCOMPARE(log[1].rawQuery, std::string("auth=t+k&lang=zh&page=2&limit=60"));
        QVERIFY(!log[0].header("Authorization"));
        QCOMPARE(log[0].header("content-type").value_or(""),
                 std::string("application/json; charset=utf-8"));
    }

    void answersFromMemoryFor300Seconds() {
        HomeCacheProvider home;
        const Json first = run(home.getMovie(1));
        QCOMPARE(first.value("code", 0), 1);
        kit::Time::advance(299'000);
        QVERIFY(run(home.getMovie(1)) == first);
        QCOMPARE(sent(kMovie), size_t(1));
        run(home.getMovie(2));  // another address
        QCOMPARE(sent(kMovie), size_t(2));
        fixture::setSetting("auth", "tok");  // a login changes the address too
        run(home.getMovie(1));
        QCOMPARE(sent(kMovie), size_t(3));
        fixture::setSetting("auth", "");
        kit::Time::advance(2'000);  // 301 s after the first store
        run(home.getMovie(1));
        QCOMPARE(sent(kMovie), size_t(4));
        run(home.getMovie(1));
        QCOMPARE(sent(kMovie), size_t(4));  // the new reply was stored
    }

    void tabListIsNeverCached() {
        HomeCacheProvider home;
        run(home.getTopCategory());
        run(home.getTopCategory());
        QCOMPARE(sent("/app_tv_v1/home/Home_cat_type"), size_t(2));
        fixture::setSetting("isLogin", true);
        fixture::setSetting("isVip", true);
        run(home.getTopCategory());
        QCOMPARE(sent("/app_tv_v1/Home/Home_cat_type_vip"), size_t(1));
    }

    void largeRepliesAreReturnedButNotStored() {
        const std::string big =
            "{\"code\":1,\"msg\":\"\",\"data\":{\"pad\":\"" + std::string(512'100, 'x') + "\"}}";
        service->setReply(kMovie, big);
        HomeCacheProvider home;
        QCOMPARE(run(home.getMovie(1)).dump().size(), big.size());
        run(home.getMovie(1));
        QCOMPARE(sent(kMovie), size_t(2));
    }

    // The start-up tab list as an endless chunked body: the call fails as the client's cap
    // fails, long before the peer runs out.
    void endlessTabListFailsAtTheCap() {
        StreamPeer peer(StreamPeer::Kind::Chunked, 16 * quint64(kit::HttpClient::kMaxReplyBytes),
                        "application/json");
        fixture::useOrigin(peer.origin());
        HomeCacheProvider home;
        std::optional<kit::HttpReply> failure;
        try {
            run(home.getTopCategory());
        } catch (const kit::HttpError& e) {
            failure = e.reply();
        }
        fixture::useOrigin(fixture::q(service->origin()));
        QVERIFY(failure);
        QVERIFY(!failure->status);
        QCOMPARE(failure->failure, kit::Failure::Closed);
        QCOMPARE(peer.requests(), 1);
        QVERIFY(!peer.completed());
        QVERIFY2(peer.produced() < quint64(kit::HttpClient::kMaxReplyBytes + 24 * 1024 * 1024),
                 qPrintable(QString::number(peer.produced())));
    }

    void failuresThatTheStoreCannotAnswerThrow() {
        HomeCacheProvider home;
        service->setFailStatus(kMovie, 500);
        QCOMPARE(failureStatus(home.getMovie(1)), 500);
        service->clearOverrides();
        service->setReply(kMovie, "not json", 200, -1, "text/html");
        QCOMPARE(failureStatus(home.getMovie(1)), 200);
    }

    // Two requests for one address are out at once; the second is answered and stored first.
    void failedRequestFallsBackToTheStore_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fromStore");
        QTest::newRow("500") << 500 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("403") << 403 << false;
    }
    void failedRequestFallsBackToTheStore() {
        QFETCH(int, status);
        QFETCH(bool, fromStore);
        HttpPeer peer;
        peer.respond = [&](const PeerRequest&) {
            return peer.received.size() == 1 ? QByteArray()
                                             : HttpPeer::json(R"({"code":1,"data":"stored"})");
        };
        fixture::useOrigin(peer.origin());
        HomeCacheProvider home;
        QCoro::Task<Json> held = home.getMovie(1);
        QTRY_COMPARE(peer.held.size(), 1);
        QCOMPARE(run(home.getMovie(1)).value("data", ""), std::string("stored"));
        peer.answerHeld(0, HttpPeer::json(R"({"code":2})", status));
        if (fromStore) {
            QCOMPARE(run(std::move(held)).value("data", ""), std::string("stored"));
        } else {
            QCOMPARE(failureStatus(std::move(held)), status);
        }
    }

    void postsAreNeverCached() {
        HomeCacheProvider home;
        CachedHttpClient client = home.getCachedClient();
        run(client.post(QString::fromStdString(kMovie), Json::object(),
                        home.getCommonQueryParam()));
        run(client.post(QString::fromStdString(kMovie), Json::object(),
                        home.getCommonQueryParam()));
        QCOMPARE(sent(kMovie), size_t(2));
        QCOMPARE(home.cacheOptions.store->count(), 0);
    }

    // The provider may go while a feed request is out: the late reply is not stored anywhere.
    void outlivedStoreIsLeftAlone() {
        auto home = std::make_unique<HomeCacheProvider>();
        std::weak_ptr<MemoryCacheStore> store = home->cacheOptions.store;
        QCoro::Task<Json> task = home->getMovie(1);
        home.reset();
        QVERIFY(store.expired());
        QCOMPARE(run(std::move(task)).value("code", 0), 1);
    }
};

QTEST_MAIN(HomeCacheTest)
#include "test_home_cache.moc"
