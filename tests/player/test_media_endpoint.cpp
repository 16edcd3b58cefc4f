// The loopback endpoint over its socket, as libVLC and a hostile browser page meet it: its own
// Host only, GET and HEAD only, a medium's token only while the medium lives, a manifest read
// from the origin with every address rewritten onto the endpoint, Range passed on, redirects
// followed and never answered, an oversized manifest refused.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/loopback_endpoint.h"
#include "plugins/media_player/medium_session.h"

#include <httplib.h>

#include <QTest>

#include <thread>

namespace {

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

}  // namespace

class MediaEndpointTest : public QObject {
    Q_OBJECT
    fixture::Service svc;
    httplib::Server host;
    std::thread hostThread;
    int hostPort = 0;
    media::LoopbackEndpoint* endpoint = nullptr;

    std::string hostOrigin() const { return "http://127.0.0.1:" + std::to_string(hostPort); }

    Reply request(const std::string& method, const std::string& target,
                  httplib::Headers headers = {}, const char* hostHeader = nullptr) {
        httplib::Client client("127.0.0.1", endpoint->port());
        if (hostHeader) headers.emplace("Host", hostHeader);
        httplib::Request req;
        req.method = method;
        req.path = target;
        req.headers = headers;
        const httplib::Result result = client.send(req);
        if (!result) return {};
        return {result->status, result->body, result->headers};
    }

    // The path and query of an endpoint address.
    static std::string target(const QString& address) {
        return QUrl(address).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
    }

  private slots:
    void initTestCase() {
        svc.start();
        host.Get("/to-segment", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", svc->origin() + "/media/set/hls_ts/seg0.ts");
        });
        host.Get("/big.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("#EXTM3U\n" + std::string(9u << 20, '#'),
                            "application/vnd.apple.mpegurl");
        });
        // Segments that are playlists in disguise: in UTF-16, and behind binary junk.
        host.Get("/utf16.ts", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\xFF\xFE#\0E\0X\0T\0M\0003\0U\0", 16), "video/mp2t");
        });
        host.Get("/junk.ts", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x12\x34\x56\x78#EXTM3U\nfile:///etc/passwd\n"),
                            "video/mp2t");
        });
        hostPort = host.bind_to_any_port("127.0.0.1");
        QVERIFY(hostPort > 0);
        hostThread = std::thread([this] { host.listen_after_bind(); });
        endpoint = media::LoopbackEndpoint::shared();
        QVERIFY(endpoint);
        QVERIFY(endpoint->port() > 0);
    }
    void cleanupTestCase() {
        host.stop();
        if (hostThread.joinable()) hostThread.join();
    }

    void manifestIsRewrittenAndSegmentsPassRanges() {
        auto session = std::make_shared<media::MediumSession>();
        const QUrl master(fixture::q(svc->origin() + "/media/set/hls_ts/master.m3u8"));
        auto medium = endpoint->add(session, master);
        QVERIFY(medium);
        const std::string prefix = "http://127.0.0.1:" + std::to_string(endpoint->port()) + "/";
        QVERIFY(medium->address().startsWith(QString::fromStdString(prefix)));
        const std::string token = target(medium->address()).substr(1, 32);

        const Reply playlist = request("GET", target(medium->address()));
        QCOMPARE(playlist.status, 200);
        QVERIFY(playlist.body.rfind("#EXTM3U", 0) == 0);
        // Every address leads back to the endpoint under the medium's token.
        int addresses = 0;
        for (const QString& line : QString::fromStdString(playlist.body).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            ++addresses;
            QVERIFY2(line.startsWith(QString::fromStdString(prefix + token + "/")),
                     qPrintable(line));
        }
        QVERIFY(addresses >= 1);

        // The media playlist, then a range of its first segment.
        const std::string variant = target(QString::fromStdString(playlist.body)
                                               .split(u'\n')
                                               .filter(QStringLiteral(".m3u8"))
                                               .first());
        const Reply media = request("GET", variant);
        QCOMPARE(media.status, 200);
        QString segment;
        for (const QString& line : QString::fromStdString(media.body).split(u'\n'))
            if (line.endsWith(QLatin1String(".ts"))) segment = line;
        QVERIFY(!segment.isEmpty());
        const Reply range = request("GET", target(segment), {{"Range", "bytes=188-375"}});
        QCOMPARE(range.status, 206);
        QCOMPARE(range.body.size(), size_t(188));
        QCOMPARE(range.body[0], '\x47');
        QVERIFY(range.headers.count("Content-Range") == 1);
        QVERIFY(range.headers.find("Content-Range")->second.rfind("bytes 188-375/", 0) == 0);
        const Reply head = request("HEAD", target(segment));
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.empty());

        // The token dies with its medium.
        medium.reset();
        QCOMPARE(request("GET", target(segment)).status, 404);
    }

    void requestsRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");  // after the token; "@" in place of the token
        QTest::addColumn<QByteArray>("hostHeader");
        QTest::addColumn<int>("status");
        QTest::newRow("a rebound name")
            << QByteArray("GET") << QByteArray("/@/0/media/set/hls_ts/seg0.ts")
            << QByteArray("attacker.example") << 403;
        QTest::newRow("localhost")
            << QByteArray("GET") << QByteArray("/@/0/media/set/hls_ts/seg0.ts")
            << QByteArray("localhost") << 403;
        QTest::newRow("POST") << QByteArray("POST") << QByteArray("/@/0/media/set/hls_ts/seg0.ts")
                              << QByteArray() << 405;
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("/@/0/a") << QByteArray() << 405;
        QTest::newRow("a wrong token")
            << QByteArray("GET")
            << QByteArray("/0123456789abcdef0123456789abcdef/0/media/set/hls_ts/seg0.ts")
            << QByteArray() << 404;
        QTest::newRow("an origin the medium never had")
            << QByteArray("GET") << QByteArray("/@/7/media/set/hls_ts/seg0.ts") << QByteArray()
            << 404;
        QTest::newRow("above the root")
            << QByteArray("GET") << QByteArray("/@/0/../../../etc/passwd") << QByteArray() << 404;
        QTest::newRow("a missing segment")
            << QByteArray("GET") << QByteArray("/@/0/media/set/none.ts") << QByteArray() << 404;
    }
    void requestsRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, hostHeader);
        QFETCH(int, status);
        auto medium =
            endpoint->add(std::make_shared<media::MediumSession>(),
                          QUrl(fixture::q(svc->origin() + "/media/set/hls_ts/master.m3u8")));
        QVERIFY(medium);
        const std::string token = target(medium->address()).substr(1, 32);
        std::string p = path.toStdString();
        if (const size_t at = p.find('@'); at != std::string::npos) p.replace(at, 1, token);
        const std::string hostValue = hostHeader.isEmpty() ? ""
                                                           : hostHeader.toStdString() + ":" +
                                                                 std::to_string(endpoint->port());
        const Reply reply =
            request(method.toStdString(), p, {}, hostValue.empty() ? nullptr : hostValue.c_str());
        QCOMPARE(reply.status, status);
    }

    // A redirect is followed by the endpoint and answered with the body; a playlist in disguise
    // and a manifest over the cap are refused.
    void redirectsAndOversizedManifests() {
        auto medium = endpoint->add(std::make_shared<media::MediumSession>(),
                                    QUrl(QString::fromStdString(hostOrigin() + "/to-segment")));
        QVERIFY(medium);
        const Reply followed = request("GET", target(medium->address()));
        QCOMPARE(followed.status, 200);
        QVERIFY(!followed.body.empty());
        QCOMPARE(followed.body[0], '\x47');
        QVERIFY(followed.headers.count("Location") == 0);

        for (const char* path : {"/utf16.ts", "/junk.ts"}) {
            auto disguised = endpoint->add(std::make_shared<media::MediumSession>(),
                                           QUrl(QString::fromStdString(hostOrigin() + path)));
            QVERIFY(disguised);
            QCOMPARE(request("GET", target(disguised->address())).status, 502);
        }

        auto big = endpoint->add(std::make_shared<media::MediumSession>(),
                                 QUrl(QString::fromStdString(hostOrigin() + "/big.m3u8")));
        QVERIFY(big);
        QCOMPARE(request("GET", target(big->address())).status, 502);
    }

    // The endpoint is no address of a medium's, by whatever loopback name.
    void itsOwnPortIsNoOrigin() {
        for (const char* name : {"127.0.0.1", "localhost", "127.0.0.2", "[::1]"}) {
            const QUrl self(QStringLiteral("http://%1:%2/x/0/a.m3u8")
                                .arg(QLatin1String(name))
                                .arg(endpoint->port()));
            QVERIFY2(!endpoint->add(std::make_shared<media::MediumSession>(), self), name);
        }
    }
};

QTEST_GUILESS_MAIN(MediaEndpointTest)
#include "test_media_endpoint.moc"
