// The endpoint's requests against hosts that fail them once: a 5xx, a body cut short, a reply
// that stalls are asked again after a back-off and the body comes whole; a body resumed by range
// must be the same one (If-Range with its ETag or date), or the reply is cut; a network silent
// for a while (a relay that goes silent) is asked again until it is back, for a minute of the
// session's clock at most; and a stop ends a back-off. The session's back-offs are summed, not
// waited, except where the silence runs on a clock ten times as fast as real time.

#include "media_host.h"
#include "silent_relay.h"

#include "plugins/media_player/segment_fetch.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <random>
#include <thread>

using namespace std::chrono_literals;
using media::MediumSession;
using media::SegmentFetch;

namespace {

// Reads to the end: the bytes, and whether the reply ended whole (false: it was cut).
std::pair<std::string, bool> readAll(SegmentFetch& fetch) {
    std::string body;
    char buffer[65536];
    long long n;
    while ((n = fetch.read(buffer, sizeof buffer)) > 0) body.append(buffer, size_t(n));
    return {body, n == 0};
}

}  // namespace

class SegmentFetchTest : public QObject {
    Q_OBJECT
    // Before the host: its handlers use them until it stopped.
    std::string body;
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    bool heldReleased = false;
    MediaHost host;

    std::shared_ptr<MediumSession> session() {
        auto made = std::make_shared<MediumSession>();
        made->setPauseScale(0);
        return made;
    }
    QUrl url(const char* path) { return host.url(path); }

    // The body whole, cut after half of it, or refused with status, by the request's number.
    enum class Answer { Whole, Cut, Fail };
    void serveInTurns(const std::string& path, std::vector<Answer> turns, int failStatus,
                      std::function<void(const httplib::Request&, httplib::Response&, int)> tag) {
        host.server().Get(path, [=, this](const httplib::Request& req, httplib::Response& res) {
            const int turn = int(host.count(path)) - 1;
            const Answer a = turn < int(turns.size()) ? turns[size_t(turn)] : turns.back();
            tag(req, res, turn);
            if (a == Answer::Fail) return void(res.status = failStatus);
            if (a == Answer::Whole) return res.set_content(body, "video/mp2t");
            // Half of what was asked, then the connection drops.
            res.set_content_provider(body.size(), "video/mp2t",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body.data() + offset, length / 2);
                                         return false;
                                     });
        });
    }

  private slots:
    void initTestCase() {
        std::mt19937 random(9);
        body.resize(400000);
        for (char& c : body) c = char(random());
        const auto etag = [](const char* value) {
            return [value](const httplib::Request&, httplib::Response& res, int) {
                res.set_header("ETag", value);
            };
        };
        serveInTurns("/500-once", {Answer::Fail, Answer::Whole}, 500, etag("\"a\""));
        serveInTurns("/503-always", {Answer::Fail}, 503, etag("\"a\""));
        serveInTurns("/404", {Answer::Fail}, 404, etag("\"a\""));
        serveInTurns("/cut-once", {Answer::Cut, Answer::Whole}, 0, etag("\"v1\""));
        serveInTurns("/cut-always", {Answer::Cut}, 0, etag("\"v1\""));
        serveInTurns("/cut-dated", {Answer::Cut, Answer::Whole}, 0,
                     [](const httplib::Request&, httplib::Response& res, int) {
                         res.set_header("Last-Modified", "Wed, 21 Oct 2026 07:28:00 GMT");
                     });
        serveInTurns("/cut-unmarked", {Answer::Cut, Answer::Whole}, 0,
                     [](const httplib::Request&, httplib::Response&, int) {});
        // The body changed between the two requests.
        serveInTurns("/cut-changed", {Answer::Cut, Answer::Whole}, 0,
                     [](const httplib::Request&, httplib::Response& res, int turn) {
                         res.set_header("ETag", turn == 0 ? "\"v1\"" : "\"v2\"");
                     });
        // The range ignored: the whole body from its start again.
        host.server().Get(
            "/cut-then-whole", [this](const httplib::Request& req, httplib::Response& res) {
                res.set_header("ETag", "\"v1\"");
                if (host.count("/cut-then-whole") > 1) {
                    const_cast<httplib::Request&>(req).ranges.clear();
                    res.status = 200;
                    res.set_content_provider(
                        body.size(), "video/mp2t",
                        [this](size_t offset, size_t, httplib::DataSink& sink) {
                            return sink.write(body.data() + offset, body.size() - offset);
                        });
                    return;
                }
                res.set_content_provider(body.size(), "video/mp2t",
                                         [this](size_t, size_t, httplib::DataSink& sink) {
                                             sink.write(body.data(), body.size() / 2);
                                             return false;
                                         });
            });
        // Half the body, then the rest once the test lets it go; a range at once.
        host.server().Get("/held-halfway", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
            res.set_header("ETag", "\"h\"");
            if (!req.ranges.empty()) return res.set_content(body, "video/mp2t");
            res.set_content_provider(
                body.size(), "video/mp2t", [this](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset == 0) return sink.write(body.data(), body.size() / 2);
                    std::unique_lock lock(heldMutex);
                    heldChanged.wait(lock, [this] { return heldReleased; });
                    return sink.write(body.data() + offset, body.size() - offset);
                });
        });
        // The first answer waits until the test lets it go; later ones come at once.
        host.server().Get("/stalls-once", [this](const httplib::Request&, httplib::Response& res) {
            if (host.count("/stalls-once") == 1) {
                std::unique_lock lock(heldMutex);
                heldChanged.wait(lock, [this] { return heldReleased; });
            }
            res.set_content(body, "video/mp2t");
        });
        QVERIFY(host.start());
    }
    void cleanupTestCase() {
        {
            std::lock_guard lock(heldMutex);
            heldReleased = true;
        }
        heldChanged.notify_all();
    }
    void init() { host.clear(); }

    // A 5xx is asked again after the first back-off; a 404 is the host's answer, not asked again.
    void aFailedReplyIsAskedAgain() {
        auto medium = session();
        SegmentFetch fetch(medium, SegmentFetch::Method::Get, url("/500-once"));
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 200);
        const auto [got, whole] = readAll(fetch);
        QVERIFY(whole && got == body);
        QCOMPARE(host.count("/500-once"), size_t(2));
        QCOMPARE(medium->pausedFor(), SegmentFetch::Rule{}.firstBackOff);

        auto other = session();
        SegmentFetch missing(other, SegmentFetch::Method::Get, url("/404"));
        QVERIFY(missing.waitHead());
        QCOMPARE(missing.head().status, 404);
        QCOMPARE(host.count("/404"), size_t(1));
        QCOMPARE(other->pausedFor(), 0ms);
    }

    // A host that always fails is asked again, each time after a longer wait up to a few
    // seconds, for the budget of the session's clock and no longer; its last answer is passed
    // on.
    void theRetriesAreBounded() {
        auto medium = session();
        SegmentFetch fetch(medium, SegmentFetch::Method::Get, url("/503-always"));
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 503);
        const SegmentFetch::Rule rule;
        QCOMPARE(host.count("/503-always"), size_t(fetch.retries() + 1));
        // The last attempt starts with time left to be answered.
        QVERIFY(medium->clock() >= rule.budget - rule.lastAttempt);
        QVERIFY(medium->pausedFor() <= rule.budget);
        // 250, 500, 1000 ms, then the longest back-off until the budget is spent.
        const auto spacedOut = (rule.budget - rule.lastAttempt - 1750ms) / rule.maxBackOff;
        QVERIFY2(fetch.retries() >= 3 + spacedOut - 1 && fetch.retries() <= 3 + spacedOut + 2,
                 qPrintable(QString::number(fetch.retries())));
        QCOMPARE(medium->askingAgain(), 0);

        // A body that breaks off every time is resumed while bytes come, and cut once the
        // budget passes without one.
        host.clear();
        auto other = session();
        SegmentFetch cut(other, SegmentFetch::Method::Get, url("/cut-always"));
        QVERIFY(cut.waitHead());
        const auto [got, whole] = readAll(cut);
        QVERIFY(!whole);
        QVERIFY(got == body.substr(0, got.size()));
        QCOMPARE(host.count("/cut-always"), size_t(cut.retries() + 1));
        QVERIFY(other->clock() >= rule.budget - rule.lastAttempt);
        QCOMPARE(other->askingAgain(), 0);
    }

    // The relay goes silent before the host answers (silentMs of the clock, 0 for good), or
    // halfway through the body: the host is asked again until the network is back, and the body
    // comes whole, the rest of it by range from where it broke. Silent for good, the request
    // ends once the budget passed with nothing, not before.
    void aSilentNetworkIsAskedAgainUntilItIsBack_data() {
        QTest::addColumn<int>("silentMs");
        QTest::addColumn<bool>("midBody");
        QTest::newRow("silent 10 s") << 10000 << false;
        QTest::newRow("silent 45 s") << 45000 << false;
        QTest::newRow("silent 20 s within the body") << 20000 << true;
        QTest::newRow("silent for good") << 0 << false;
    }
    void aSilentNetworkIsAskedAgainUntilItIsBack() {
        QFETCH(int, silentMs);
        QFETCH(bool, midBody);
        SilentRelay relay(host.port());
        QVERIFY(relay.start());
        // Ten times as fast: the attempts stall after 400 ms, the budget is 6 s.
        auto medium = std::make_shared<MediumSession>();
        medium->setTimeScale(0.1);
        const std::string path = midBody ? "/held-halfway" : "/500-once";
        const QUrl address(QStringLiteral("http://127.0.0.1:%1%2")
                               .arg(relay.port())
                               .arg(QString::fromStdString(path)));
        if (!midBody) relay.setSilent(true);
        host.clear();
        {
            std::lock_guard lock(heldMutex);
            heldReleased = false;
        }
        std::atomic<bool> halfRead{false};
        std::atomic<bool> done{false};
        bool headed = false;
        std::pair<std::string, bool> got;
        // Before the fetch: its minute may start before the reader's first look at the clock.
        const auto askedFrom = medium->clock();
        std::thread reader([&] {
            SegmentFetch fetch(medium, SegmentFetch::Method::Get, address);
            headed = fetch.waitHead();
            if (headed && midBody) {
                // The half the host sends before it holds the rest.
                std::string first(body.size() / 2, '\0');
                size_t have = 0;
                while (have < first.size()) {
                    const long long n = fetch.read(first.data() + have, first.size() - have);
                    if (n <= 0) break;
                    have += size_t(n);
                }
                halfRead = true;
                got = readAll(fetch);
                got.first.insert(0, first.substr(0, have));
            } else if (headed) {
                got = readAll(fetch);
            }
            done = true;
        });
        // A failed check leaves early: the reader ends with the network back, before its
        // variables go.
        const auto joined = qScopeGuard([&] {
            relay.setSilent(false);
            if (midBody) {
                {
                    std::lock_guard lock(heldMutex);
                    heldReleased = true;
                }
                heldChanged.notify_all();
            }
            reader.join();
        });
        if (midBody) {
            QTRY_VERIFY_WITH_TIMEOUT(halfRead.load(), 20000);
            relay.setSilent(true);
            {
                std::lock_guard lock(heldMutex);
                heldReleased = true;
            }
            heldChanged.notify_all();
        }
        const auto silentFrom = medium->clock();
        if (silentMs > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(
                medium->clock() - silentFrom >= std::chrono::milliseconds(silentMs), 60000);
            QCOMPARE(medium->askingAgain(), 1);
            relay.setSilent(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        QCOMPARE(medium->askingAgain(), 0);
        if (silentMs == 0) {
            QVERIFY(!headed);
            QVERIFY(medium->clock() - askedFrom >= SegmentFetch::Rule{}.budget);
            QCOMPARE(host.count(path), size_t(0));
            // Asked again all along: every attempt reached the relay.
            QVERIFY2(relay.accepted() >= 8, qPrintable(QString::number(relay.accepted())));
            return;
        }
        QVERIFY(headed);
        QVERIFY(got.second);
        QVERIFY(got.first == body);
        if (midBody) {
            const std::vector<HostRequest> seen = host.requests();
            QVERIFY(seen.size() >= 2);
            QCOMPARE(seen.back().range, "bytes=" + std::to_string(body.size() / 2) + "-" +
                                            std::to_string(body.size() - 1));
            QCOMPARE(seen.back().ifRange, std::string("\"h\""));
        }
    }

    // A body cut short is resumed from where it broke, asked only from the same body; a host
    // that answers with another body, or a body with nothing to tell it by, cuts the reply.
    void aBodyCutShortIsResumedOrCut_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ifRange");  // empty: not resumed
        QTest::addColumn<bool>("whole");
        QTest::newRow("by its ETag") << "/cut-once"
                                     << "\"v1\"" << true;
        QTest::newRow("by its date") << "/cut-dated"
                                     << "Wed, 21 Oct 2026 07:28:00 GMT" << true;
        QTest::newRow("another ETag") << "/cut-changed"
                                      << "\"v1\"" << false;
        QTest::newRow("the whole body again") << "/cut-then-whole"
                                              << "\"v1\"" << false;
        QTest::newRow("no validator") << "/cut-unmarked"
                                      << "" << false;
    }
    void aBodyCutShortIsResumedOrCut() {
        QFETCH(QString, path);
        QFETCH(QString, ifRange);
        QFETCH(bool, whole);
        const std::string p = path.toStdString();
        SegmentFetch fetch(session(), SegmentFetch::Method::Get, host.url(p));
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 200);
        const auto [got, ended] = readAll(fetch);
        QCOMPARE(ended, whole);
        // Whatever came is the body's own, in its place: never a second start.
        QVERIFY(got == body.substr(0, got.size()));
        QCOMPARE(got.size(), whole ? body.size() : body.size() / 2);
        const std::vector<HostRequest> seen = host.requests();
        QCOMPARE(seen.size(), size_t(ifRange.isEmpty() ? 1 : 2));
        if (seen.size() == 2) {
            QCOMPARE(seen[1].range, "bytes=" + std::to_string(body.size() / 2) + "-" +
                                        std::to_string(body.size() - 1));
            QCOMPARE(QString::fromStdString(seen[1].ifRange), ifRange);
        }
    }

    // A range asked by libVLC is resumed within that range.
    void aRangeIsResumedWithinItself() {
        SegmentFetch fetch(session(), SegmentFetch::Method::Get, url("/cut-once"),
                           "bytes=1000-200999");
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 206);
        char first[188];
        QCOMPARE(fetch.peek(first, sizeof first), sizeof first);
        QVERIFY(std::memcmp(first, body.data() + 1000, sizeof first) == 0);
        const auto [got, whole] = readAll(fetch);
        QVERIFY(whole && got == body.substr(1000, 200000));
        const std::vector<HostRequest> seen = host.requests();
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen[1].range, std::string("bytes=101000-200999"));
        QCOMPARE(seen[1].ifRange, std::string("\"v1\""));
    }

    // A reply that brings nothing within the stall limit is given up and asked again.
    void aStalledReplyIsAskedAgain() {
        SegmentFetch::Rule rule;
        rule.stall = 300ms;
        SegmentFetch fetch(session(), SegmentFetch::Method::Get, url("/stalls-once"), {}, rule);
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 200);
        const auto [got, whole] = readAll(fetch);
        QVERIFY(whole && got == body);
        QVERIFY(host.count("/stalls-once") >= 2);
    }

    // A stop ends a back-off at once, however long it was to be.
    void aStopEndsTheBackOff() {
        auto medium = std::make_shared<MediumSession>();
        SegmentFetch::Rule rule;
        rule.firstBackOff = 1h;
        rule.maxBackOff = 1h;
        rule.budget = 10h;
        std::atomic<bool> done{false};
        int status = -1;
        std::thread waiting([&] {
            SegmentFetch fetch(medium, SegmentFetch::Method::Get, url("/503-always"), {}, rule);
            status = fetch.waitHead() ? fetch.head().status : 0;
            done = true;
        });
        // In its first back-off.
        QTRY_VERIFY(medium->pausedFor() > 0ms);
        medium->stop();
        QTRY_VERIFY(done.load());
        waiting.join();
        QCOMPARE(status, 503);
        QCOMPARE(host.count("/503-always"), size_t(1));
    }
};

QTEST_GUILESS_MAIN(SegmentFetchTest)
#include "test_segment_fetch.moc"
