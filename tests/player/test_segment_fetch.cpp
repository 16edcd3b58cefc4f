// The endpoint's requests against hosts that fail them once: a 5xx, a body cut short, a reply
// that stalls are asked again after a back-off and the body comes whole; a body resumed by range
// must be the same one (If-Range with its ETag or date), or the reply is cut; the retries are
// bounded and a stop ends their back-off. The session's back-offs are summed, not waited.

#include "media_host.h"

#include "plugins/media_player/segment_fetch.h"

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

    // A host that always fails is asked a bounded number of times, each after a longer wait,
    // and its last answer is passed on.
    void theRetriesAreBounded() {
        auto medium = session();
        SegmentFetch fetch(medium, SegmentFetch::Method::Get, url("/503-always"));
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 503);
        const SegmentFetch::Rule rule;
        QCOMPARE(host.count("/503-always"), size_t(rule.retries + 1));
        QCOMPARE(medium->pausedFor(), rule.firstBackOff * ((1 << rule.retries) - 1));
        QVERIFY(medium->pausedFor() < rule.budget);

        // A body that breaks off every time is cut after as many resumes.
        host.clear();
        SegmentFetch cut(session(), SegmentFetch::Method::Get, url("/cut-always"));
        QVERIFY(cut.waitHead());
        const auto [got, whole] = readAll(cut);
        QVERIFY(!whole);
        QVERIFY(got == body.substr(0, got.size()));
        QCOMPARE(host.count("/cut-always"), size_t(rule.retries + 1));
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
