// The player's own client, driven without a player: which requests reach a host, on which
// connections, with which cookies, and what a host that dribbles its bytes costs.

#include "compressed_body.h"
#include "media_host.h"

#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/network_stream.h"

#include <QTest>

#include <condition_variable>

#include <random>
#include <set>

using media::Fetch;
using media::MediumSession;

namespace {

std::string readAll(Fetch& fetch) {
    std::string body;
    char buffer[65536];
    for (long long n; (n = fetch.read(buffer, sizeof buffer)) > 0;) body.append(buffer, size_t(n));
    return body;
}

bool bounded(const std::string& range) {
    unsigned long long a = 0, b = 0;
    return std::sscanf(range.c_str(), "bytes=%llu-%llu", &a, &b) == 2 && a <= b;
}

}  // namespace

class MediumSessionTest : public QObject {
    Q_OBJECT
    // Before the host: its handlers use them until it stopped.
    std::string body;
    std::mutex trickleMutex;
    std::condition_variable trickleChanged;
    bool trickleReleased = false;
    MediaHost host;

    // A medium of one range's worth, and how many requests a host answers before it refuses.
    static constexpr size_t kSmall = 150000;
    static constexpr size_t kAnswered = 8;

    std::shared_ptr<MediumSession> session() { return std::make_shared<MediumSession>(); }

  private slots:
    void initTestCase() {
        // Several ranges' worth, and no two windows alike.
        std::mt19937 random(40);
        body.resize(3 * 1024 * 1024 + 12345);
        for (char& c : body) c = char(random());
        httplib::Server& s = host.server();
        MediaHost::serve(s, "/body", body, "application/octet-stream");
        // The origin only answers a viewer its hop let in.
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Set-Cookie", "pass=hop-1; Path=/; HttpOnly");
            res.set_header("Location", "/guarded");
        });
        s.Get("/guarded", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Cookie").find("pass=hop-1") == std::string::npos) {
                res.status = 403;
                return;
            }
            res.set_content(body.substr(0, 1000), "video/mp4");
        });
        // One byte of the asked range per connection, then the connection drops.
        s.Get("/dribble", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "video/mp4",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         sink.write(body.data() + offset, 1);
                                         return false;
                                     });
        });
        // Hosts that answer a range with a 200. The first cuts the range from the body all the
        // same, saying so only in its Content-Range, as cpp-httplib does for a handler that set
        // the status; the second sends the whole body, chunked. After a few requests both
        // refuse, so that a stream asking without end fails instead of hanging the test.
        s.Get("/cut-200", [this](const httplib::Request&, httplib::Response& res) {
            if (host.count("/cut-200") > kAnswered) return void(res.status = 404);
            res.status = 200;
            res.set_content(body.substr(0, kSmall), "video/mp4");
        });
        s.Get("/whole-200", [this](const httplib::Request&, httplib::Response& res) {
            if (host.count("/whole-200") > kAnswered) return void(res.status = 404);
            res.status = 200;
            res.set_chunked_content_provider("video/mp4", [this](size_t offset,
                                                                 httplib::DataSink& sink) {
                if (offset >= kSmall) {
                    sink.done();
                    return true;
                }
                return sink.write(body.data() + offset, std::min<size_t>(16384, kSmall - offset));
            });
        });
        // A host that compresses whatever is asked, a range included, as nginx's gzip_static
        // always does: the range is one of the compressed bytes.
        const auto compressing = [](std::string plain) {
            return
                [gz = fixture::compressed(plain)](const httplib::Request&, httplib::Response& res) {
                    res.set_header("Content-Encoding", "gzip");
                    res.set_content(gz, "application/octet-stream");
                };
        };
        std::string playlist = "#EXTM3U\n";
        for (int i = 0; i < 100; ++i) playlist += "#EXTINF:2,\nseg" + std::to_string(i) + ".ts\n";
        s.Get("/gz/playlist", compressing(playlist));
        s.Get("/gz/mpd", compressing("<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:"
                                     "mpd:2011\"><Period/></MPD>\n"));
        s.Get("/gz/film", compressing(std::string("\0\0\0\x18"
                                                  "ftypisom\0\0\x02\0isomiso2",
                                                  24) +
                                      body.substr(0, 100000)));
        s.Get("/br/playlist", [playlist](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "br");
            res.set_content(playlist, "application/vnd.apple.mpegurl");
        });
        // The first bytes, then nothing until the test lets the rest go.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "video/mp4", [this](size_t offset, httplib::DataSink& sink) {
                    if (offset == 0) return sink.write(body.data(), 1000);
                    std::unique_lock lock(trickleMutex);
                    trickleChanged.wait(lock, [this] { return trickleReleased; });
                    sink.done();
                    return true;
                });
        });
        QVERIFY(host.start());
    }
    void cleanupTestCase() { releaseTrickle(); }
    void releaseTrickle() {
        {
            std::lock_guard lock(trickleMutex);
            trickleReleased = true;
        }
        trickleChanged.notify_all();
    }

    // A body the host compressed is judged by what it decodes to: a playlist or manifest (which
    // the endpoint fetches and decodes again), never a container, whose ranges would be ranges
    // of compressed bytes.
    void aCompressedBodyIsJudgedDecoded() {
        const struct {
            const char* path;
            media::MediaKind kind;
        } cases[] = {{"/gz/playlist", media::MediaKind::Hls},
                     {"/gz/mpd", media::MediaKind::Dash},
                     {"/gz/film", media::MediaKind::Refused},
                     {"/br/playlist", media::MediaKind::Refused}};
        for (const auto& c : cases) {
            media::NetworkStream stream(host.url(c.path), session());
            QVERIFY2(stream.open(), c.path);
            QVERIFY2(media::sniffBody(stream) == c.kind, c.path);
        }
    }

    void init() { host.clear(); }

    // A range read to its end leaves its connection to the next request; one given up midway,
    // still sending, cannot leave it and closes it.
    void boundedRangesKeepTheirConnection() {
        auto medium = session();
        for (const char* range : {"bytes=0-999", "bytes=1000-1999"}) {
            Fetch fetch(medium, Fetch::Method::Get, host.url("/body"), range);
            QVERIFY(fetch.waitHead());
            QCOMPARE(fetch.head().status, 206);
            QCOMPARE(readAll(fetch).size(), size_t(1000));
        }
        {
            Fetch abandoned(medium, Fetch::Method::Get, host.url("/body"), "bytes=0-");
            QVERIFY(abandoned.waitHead());
            char some[10];
            QVERIFY(abandoned.read(some, sizeof some) > 0);
        }
        Fetch after(medium, Fetch::Method::Get, host.url("/body"), "bytes=0-9");
        QVERIFY(after.waitHead());
        QCOMPARE(readAll(after), body.substr(0, 10));

        const std::vector<HostRequest> seen = host.requests();
        QCOMPARE(seen.size(), size_t(4));
        QCOMPARE(seen[1].port, seen[0].port);
        QCOMPARE(seen[2].port, seen[0].port);
        QVERIFY(seen[3].port != seen[2].port);
    }

    // A whole body read through the stream comes in bounded ranges, all on one connection; a
    // seek asks a bounded range at its offset, on that connection again.
    void theStreamReadsOnOneConnection() {
        media::NetworkStream stream(host.url("/body"), session());
        QVERIFY(stream.open());
        QCOMPARE(stream.size(), uint64_t(body.size()));
        std::string got;
        std::vector<unsigned char> buffer(32768);
        for (long long n; (n = stream.read(buffer.data(), buffer.size())) > 0;)
            got.append(reinterpret_cast<const char*>(buffer.data()), size_t(n));
        QVERIFY(got == body);

        std::vector<HostRequest> seen = host.requests();
        QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
        std::set<int> ports;
        QString asked;
        for (const HostRequest& r : seen) {
            QVERIFY2(bounded(r.range), r.range.c_str());
            ports.insert(r.port);
            asked += QStringLiteral(" %1@%2").arg(QString::fromStdString(r.range)).arg(r.port);
        }
        QVERIFY2(ports.size() == 1, qPrintable(asked));

        host.clear();
        const uint64_t middle = body.size() / 2;
        QCOMPARE(stream.seek(middle), 0);
        QVERIFY(stream.read(buffer.data(), 100) == 100);
        QVERIFY(std::memcmp(buffer.data(), body.data() + middle, 100) == 0);
        seen = host.requests();
        QCOMPARE(seen.size(), size_t(1));
        QVERIFY2(bounded(seen[0].range) &&
                     seen[0].range.rfind("bytes=" + std::to_string(middle) + "-", 0) == 0,
                 seen[0].range.c_str());
        QCOMPARE(seen[0].port, *ports.begin());
    }

    // Read as libVLC reads a medium from a host that answers a range with a 200: sniffed, read
    // through in a few KiB at a time, then from just after its index again. Each pass is one
    // request, and every byte is the medium's own.
    void aRangeAnsweredWith200IsReadThroughOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("the range cut, said in Content-Range") << QStringLiteral("/cut-200");
        QTest::newRow("the whole body, chunked") << QStringLiteral("/whole-200");
    }
    void aRangeAnsweredWith200IsReadThroughOnce() {
        QFETCH(QString, path);
        const std::string medium = body.substr(0, kSmall);
        media::NetworkStream stream(host.url(path.toStdString()), session());
        QVERIFY(stream.open());
        char head[2048];
        QCOMPARE(stream.peek(head, sizeof head), sizeof head);
        const auto readFrom = [&](uint64_t offset) {
            std::string got;
            unsigned char buffer[4096];
            for (long long n; (n = stream.read(buffer, sizeof buffer)) > 0;)
                got.append(reinterpret_cast<const char*>(buffer), size_t(n));
            return got == medium.substr(offset);
        };
        QVERIFY(readFrom(0));
        const uint64_t index = 5865;
        QCOMPARE(stream.seek(index), 0);
        QVERIFY(readFrom(index));
        QString asked;
        for (const HostRequest& r : host.requests()) asked += QString::fromStdString(' ' + r.range);
        QVERIFY2(host.count(path.toStdString()) == 2, qPrintable(asked));
    }

    // The cookie a redirect hop sets goes with the origin's request.
    void aHopsCookieReachesTheOrigin() {
        Fetch fetch(session(), Fetch::Method::Get, host.url("/hop"));
        QVERIFY(fetch.waitHead());
        QCOMPARE(fetch.head().status, 200);
        QCOMPARE(fetch.head().url, host.url("/guarded"));
        QCOMPARE(readAll(fetch), body.substr(0, 1000));
        // Another medium's session has a jar of its own.
        Fetch other(session(), Fetch::Method::Get, host.url("/guarded"));
        QVERIFY(other.waitHead());
        QCOMPARE(other.head().status, 403);
    }

    // A host that answers a byte per connection gets a few requests, not one per byte, each
    // after a longer back-off (summed by the session, not waited: 100, 200, 400 and 800 ms).
    void aDribblingHostIsAskedAFewTimes() {
        auto medium = session();
        medium->setPauseScale(0);
        media::NetworkStream stream(host.url("/dribble"), medium);
        QVERIFY(stream.open());
        unsigned char buffer[4096];
        int reads = 0;
        while (stream.read(buffer, sizeof buffer) > 0 && ++reads < 200) {
        }
        QVERIFY2(reads < 200, "reads kept succeeding a byte at a time");
        QVERIFY2(host.count("/dribble") <= 6, qPrintable(QString::number(host.count("/dribble"))));
        QCOMPARE(medium->pausedFor(), std::chrono::milliseconds(100 + 200 + 400 + 800));
        // Failed for good: no more requests.
        const size_t asked = host.count("/dribble");
        QCOMPARE(stream.seek(0), 0);
        QCOMPARE(stream.read(buffer, sizeof buffer), -1LL);
        QCOMPARE(host.count("/dribble"), asked);
    }

    // A medium's bytes are counted as they arrive, before anything reads them: what tells a
    // slow medium from a stalled one.
    void bytesAreCountedAsTheyArrive() {
        auto medium = session();
        Fetch fetch(medium, Fetch::Method::Get, host.url("/trickle"));
        QVERIFY(fetch.waitHead());
        QTRY_COMPARE(medium->receivedBytes(), uint64_t(1000));
        releaseTrickle();
        QCOMPARE(readAll(fetch), body.substr(0, 1000));
        Fetch more(medium, Fetch::Method::Get, host.url("/body"), "bytes=0-99");
        QVERIFY(more.waitHead());
        QCOMPARE(readAll(more).size(), size_t(100));
        QCOMPARE(medium->receivedBytes(), uint64_t(1100));
    }

    // The endpoint's own port is no hop, first or by a redirect; a stopped session asks nothing.
    void refusedHops() {
        auto medium = session();
        const QUrl own = host.url("/body");
        medium->refuseLoopbackPort(own.port());
        Fetch direct(medium, Fetch::Method::Get, own);
        QVERIFY(!direct.waitHead());
        Fetch byName(medium, Fetch::Method::Head,
                     QUrl(QStringLiteral("http://localhost:%1/body").arg(own.port())));
        QVERIFY(!byName.waitHead());
        auto stopped = session();
        stopped->stop();
        Fetch none(stopped, Fetch::Method::Get, host.url("/body"));
        QVERIFY(!none.waitHead());
        QVERIFY(!stopped->pause(std::chrono::hours(1)));
        QCOMPARE(host.requests().size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(MediumSessionTest)
#include "test_medium_session.moc"
