// The loopback endpoint over its socket, as libVLC and a hostile browser page meet it: its own
// Host only, GET and HEAD only, a medium's token only while the medium lives, a manifest read
// from the origin with every address rewritten onto the endpoint, Range passed on, redirects
// followed and never answered, an oversized manifest refused; a progressive medium served whole
// and by ranges under a neutral name and type, its start judged again whenever it is asked anew;
// and its connections: heads that are no request refused, kept-alive connections reused, and a
// crowd of idle and slow ones closed by their deadline, bounded, and no bar to a medium's request.

#include "../providers/http_peer.h"
#include "../providers/provider_fixture.h"
#include "../support/io_wait.h"
#include "compressed_body.h"

#include "plugins/media_player/loopback_endpoint.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/medium_session.h"
#include "plugins/media_player/network_stream.h"
#include "plugins/media_player/play_lead.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>

#include <thread>

using namespace std::chrono_literals;

namespace {

// A bound on a reply that never comes, not a time measured.
const int kLongMs = fixture::ioWaitMs(60000);

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

// A body that says it is length bytes long, or chunked, and breaks off after its first half.
void cutShort(httplib::Response& res, std::string body, bool chunked, const char* encoding = "") {
    if (*encoding) res.set_header("Content-Encoding", encoding);
    auto shared = std::make_shared<std::string>(std::move(body));
    const auto half = [shared](size_t offset, httplib::DataSink& sink) {
        if (offset >= shared->size() / 2) return false;
        return sink.write(shared->data() + offset, shared->size() / 2 - offset);
    };
    if (chunked)
        res.set_chunked_content_provider("application/vnd.apple.mpegurl", half);
    else
        res.set_content_provider(
            shared->size(), "application/vnd.apple.mpegurl",
            [half](size_t offset, size_t, httplib::DataSink& sink) { return half(offset, sink); });
}

// A connection of the test's own to the endpoint, made at once (loopback).
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Sends bytes on a new connection, ends its sending side, and reads what comes back until the
// endpoint closes it.
std::string exchange(int port, const std::string& bytes) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    const timeval timeout{20, 0};  // a bound on a stuck endpoint, not a time measured
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[16384];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(fd);
    return reply;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

}  // namespace

class MediaEndpointTest : public QObject {
    Q_OBJECT
    fixture::Service svc;
    httplib::Server host;
    std::thread hostThread;
    int hostPort = 0;
    media::LoopbackEndpoint* endpoint = nullptr;
    std::string film;    // an MP4's signature, then bytes that tell their offset
    int turnsAsked = 0;  // requests of /turns, on the host's threads
    std::mutex turnsMutex;
    std::string segment = std::string(188 * 40, '\x47');  // what the coded segments decode to
    std::atomic<bool> hostAway{false};

    static std::string variantText() {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        for (int i = 0; i < 200; ++i) text += "#EXTINF:2,\nseg" + std::to_string(i) + ".ts\n";
        return text + "#EXT-X-ENDLIST\n";
    }

    // The variant's endpoint address of the master at path.
    std::string variantOf(const media::LoopbackEndpoint::Registration& medium) {
        const Reply master = request("GET", target(medium.address()));
        if (master.status != 200) return {};
        const QStringList found = addresses(master.body);
        return found.size() == 1 ? target(found[0]) : std::string();
    }
    std::unique_ptr<media::LoopbackEndpoint::Registration> hls(const std::string& path) {
        return endpoint->add(std::make_shared<media::MediumSession>(),
                             QUrl(QString::fromStdString(hostOrigin() + path)),
                             media::AddressRole::HlsPlaylist);
    }

    // Reads a GET of the endpoint to its end or its break, at most a little past limit bytes,
    // calling each with the bytes read so far; the bytes read. cut tells whether the reply broke
    // off before its end, as libVLC sees it.
    uint64_t drain(const std::string& path, uint64_t limit,
                   const std::function<void(uint64_t)>& each = {}, bool* cut = nullptr) {
        httplib::Client client("127.0.0.1", endpoint->port());
        uint64_t got = 0;
        const httplib::Result result = client.Get(path, [&](const char*, size_t n) {
            got += n;
            if (each) each(got);
            return got <= limit;
        });
        if (cut) *cut = !result && result.error() == httplib::Error::Read;
        return got;
    }

    // The addresses a rewritten playlist names.
    static std::vector<std::string> named(const std::string& playlist) {
        std::vector<std::string> found;
        for (const QString& line : QString::fromStdString(playlist).split(u'\n'))
            if (!line.isEmpty() && !line.startsWith(u'#')) found.push_back(target(line));
        return found;
    }

    // A progressive medium over the host's path, opened and judged as the player does.
    std::unique_ptr<media::LoopbackEndpoint::Registration> progressive(const char* path) {
        auto session = std::make_shared<media::MediumSession>();
        auto stream = std::make_unique<media::NetworkStream>(
            QUrl(QString::fromStdString(hostOrigin() + path)), session);
        if (!stream->open()) return nullptr;
        const media::MediaKind kind = media::sniffBody(*stream);
        if (kind != media::MediaKind::Mp4) return nullptr;
        return endpoint->addProgressive(session, std::move(stream), kind);
    }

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

    // The addresses of a playlist's lines.
    static QStringList addresses(const std::string& playlist) {
        QStringList found;
        for (const QString& line : QString::fromStdString(playlist).split(u'\n'))
            if (!line.isEmpty() && !line.startsWith(u'#')) found << line;
        return found;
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
        host.Get("/segments.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "#EXTM3U\n#EXTINF:2,\n/to-segment\n#EXTINF:2,\n/utf16.ts\n"
                "#EXTINF:2,\n/junk.ts\n#EXT-X-ENDLIST\n",
                "application/vnd.apple.mpegurl");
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
        film = std::string(
            "\0\0\0\x18"
            "ftypisom\0\0\x02\0isomiso2",
            24);
        for (int i = 0; film.size() < 700 * 1024; ++i) film += std::to_string(i) + ',';
        host.Get("/film.mp4", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(film, "text/plain");
        });
        // The film while it is first asked, then a playlist: a host that answers otherwise
        // once the medium was judged.
        host.Get("/turns", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(turnsMutex);
            if (turnsAsked++ == 0)
                res.set_content(film.substr(0, 4096), "video/mp4");
            else
                res.set_content("#EXTM3U\nfile:///etc/passwd\n", "video/mp4");
        });
        // A master naming one variant, which answers as its name says.
        host.Get(R"(/master/([\w-]+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=500000\n/variant/" +
                                req.matches[1].str() + "\n",
                            "application/vnd.apple.mpegurl");
        });
        host.Get(
            R"(/variant/([\w-]+))", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string name = req.matches[1];
                const std::string text = variantText();
                if (name == "plain") {
                    res.set_content(text, "application/vnd.apple.mpegurl");
                } else if (name == "segment") {
                    // Asked again, the address that was a playlist answers bytes with no marker.
                    res.set_content(std::string(376, '\x47'), "video/mp2t");
                } else if (name == "mpd") {
                    res.set_content("<?xml version=\"1.0\"?><MPD><Period/></MPD>",
                                    "application/dash+xml");
                } else if (name == "cut-length") {
                    cutShort(res, text, false);
                } else if (name == "cut-chunked") {
                    cutShort(res, text, true);
                } else if (name == "gzip" || name == "deflate") {
                    res.set_header("Content-Encoding", name);
                    res.set_content(fixture::compressed(text, name == "gzip"),
                                    "application/vnd.apple.mpegurl");
                } else if (name == "gzip-unended") {
                    // Whole as the host sends it, but the compressed stream stops short of its end.
                    const std::string gz = fixture::compressed(text, true);
                    res.set_header("Content-Encoding", "gzip");
                    res.set_content(gz.substr(0, gz.size() - 12), "application/vnd.apple.mpegurl");
                } else if (name == "gzip-cut") {
                    cutShort(res, fixture::compressed(text, true), false, "gzip");
                } else if (name == "br") {
                    res.set_header("Content-Encoding", "br");
                    res.set_content(text, "application/vnd.apple.mpegurl");
                }
            });
        // Segments a host compressed.
        host.Get(R"(/coded/(\w+)\.ts)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     const std::string coding = req.matches[1];
                     res.set_header("Content-Encoding", coding);
                     res.set_content(
                         coding == "br" ? segment : fixture::compressed(segment, coding == "gzip"),
                         "video/mp2t");
                 });
        // A master declaring its variant's rate; the variant names segments without end.
        host.Get(
            R"(/declared/master/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=" + req.matches[1].str() +
                                    ",CODECS=\"avc1.4d401f,mp4a.40.2\"\n/declared/variant\n",
                                "application/vnd.apple.mpegurl");
            });
        host.Get("/declared/variant", [](const httplib::Request&, httplib::Response& res) {
            std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
            for (int i = 0; i < 5; ++i)
                text += "#EXTINF:2.0,\n/endless.ts?" + std::to_string(i) + "\n";
            res.set_content(text + "#EXT-X-ENDLIST\n", "application/vnd.apple.mpegurl");
        });
        // Media whose end is known, or not: a playlist that ended, one still live, one of byte
        // ranges; a static manifest of two Periods, one of a timeline, one of a file found by its
        // index, a live one.
        host.Get(R"(/ends/(\w+)\.m3u8)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string kind = req.matches[1];
            std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
            if (kind == "repeat")
                for (int i = 0; i < 3; ++i) text += "#EXTINF:2.0,\n/ends/s0.ts\n";
            for (int i = 0; i < 3 && kind != "repeat"; ++i)
                text += kind == "ranges" ? "#EXTINF:2.0,\n#EXT-X-BYTERANGE:100" +
                                               std::string(i == 0 ? "@0" : "") + "\n/ends/all.ts\n"
                                         : "#EXTINF:2.0,\n/ends/s" + std::to_string(i) + ".ts\n";
            res.set_content(text + (kind == "live" ? "" : "#EXT-X-ENDLIST\n"),
                            "application/vnd.apple.mpegurl");
        });
        host.Get(R"(/ends/(\w+)\.mpd)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string kind = req.matches[1];
            const std::string head =
                "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                "profiles=\"urn:mpeg:dash:profile:isoff-live:2011\" minBufferTime=\"PT2S\" ";
            std::string text;
            if (kind == "ondemand")
                // One file a Representation, its segments found by its index: asked by ranges.
                text = head +
                       "type=\"static\" mediaPresentationDuration=\"PT10S\"><Period>"
                       "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\" "
                       "bandwidth=\"100000\"><BaseURL>/ends/file.m4s</BaseURL>"
                       "<SegmentBase indexRange=\"100-199\"><Initialization range=\"0-99\"/>"
                       "</SegmentBase></Representation></AdaptationSet></Period></MPD>\n";
            else if (kind == "timeline")
                text = head +
                       "type=\"static\" mediaPresentationDuration=\"PT7S\"><Period>"
                       "<AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate timescale=\"1000\" "
                       "media=\"/ends/t-$Time$.m4s\" initialization=\"/ends/init.m4s\">"
                       "<SegmentTimeline><S t=\"0\" d=\"2000\" r=\"2\"/><S d=\"1000\"/>"
                       "</SegmentTimeline></SegmentTemplate>"
                       "<Representation id=\"v\" bandwidth=\"100000\"/></AdaptationSet></Period>"
                       "</MPD>\n";
            else
                text =
                    head +
                    (kind == "live" ? std::string("type=\"dynamic\" "
                                                  "availabilityStartTime=\"2020-01-01T00:00:00Z\"")
                                    : std::string("type=\"static\"")) +
                    " mediaPresentationDuration=\"PT10S\"><Period id=\"1\" duration=\"PT4S\">"
                    "<AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate duration=\"2\" "
                    "startNumber=\"1\" media=\"/ends/p1-$Number%03d$.m4s\" "
                    "initialization=\"/ends/init.m4s\"/><Representation id=\"v\" "
                    "bandwidth=\"100000\"/></AdaptationSet></Period><Period id=\"2\" "
                    "start=\"PT4S\"><AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate "
                    "timescale=\"1000\" duration=\"2000\" startNumber=\"1\" "
                    "media=\"/ends/p2-$RepresentationID$-$Number$.m4s\" "
                    "initialization=\"/ends/init.m4s\"/><Representation id=\"v\" "
                    "bandwidth=\"100000\"/></AdaptationSet></Period></MPD>\n";
            res.set_content(text, "application/dash+xml");
        });
        host.Get(R"(/ends/[\w-]+\.(ts|m4s))",
                 [this](const httplib::Request&, httplib::Response& res) {
                     res.set_content(segment, "video/mp2t");
                 });
        // A segment without end.
        host.Get("/endless.ts", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("video/mp2t", [](size_t, httplib::DataSink& sink) {
                static const std::string packets(64 * 1024, '\x47');
                return sink.write(packets.data(), packets.size());
            });
        });
        // The film while the host is up, 503 while it is away.
        host.Get("/flaky.mp4", [this](const httplib::Request&, httplib::Response& res) {
            if (hostAway.load()) {
                res.status = 503;
                return;
            }
            res.set_content(film, "video/mp4");
        });
        // Playlists that lead only to themselves: one naming itself, and two naming each other;
        // and a playlist of one segment.
        host.Get("/self.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nself.m3u8\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=2000\none-segment.m3u8\n",
                "application/vnd.apple.mpegurl");
        });
        host.Get("/one-segment.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n/to-segment\n",
                            "application/vnd.apple.mpegurl");
        });
        host.Get("/a.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nb.m3u8\n",
                            "application/vnd.apple.mpegurl");
        });
        host.Get("/b.m3u8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\na.m3u8\n",
                            "application/vnd.apple.mpegurl");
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
        auto medium = endpoint->add(session, master, media::AddressRole::HlsPlaylist);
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
                          QUrl(fixture::q(svc->origin() + "/media/set/hls_ts/master.m3u8")),
                          media::AddressRole::HlsPlaylist);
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
                                    QUrl(QString::fromStdString(hostOrigin() + "/segments.m3u8")),
                                    media::AddressRole::HlsPlaylist);
        QVERIFY(medium);
        const Reply playlist = request("GET", target(medium->address()));
        QCOMPARE(playlist.status, 200);
        const QStringList segments = addresses(playlist.body);
        QCOMPARE(segments.size(), 3);

        const Reply followed = request("GET", target(segments[0]));
        QCOMPARE(followed.status, 200);
        QVERIFY(!followed.body.empty());
        QCOMPARE(followed.body[0], '\x47');
        QVERIFY(followed.headers.count("Location") == 0);
        // Segments that are playlists in disguise.
        QCOMPARE(request("GET", target(segments[1])).status, 502);
        QCOMPARE(request("GET", target(segments[2])).status, 502);

        auto big = endpoint->add(std::make_shared<media::MediumSession>(),
                                 QUrl(QString::fromStdString(hostOrigin() + "/big.m3u8")),
                                 media::AddressRole::HlsPlaylist);
        QVERIFY(big);
        QCOMPARE(request("GET", target(big->address())).status, 502);
    }

    // An address the endpoint wrote as a playlist's is answered only with a whole playlist,
    // decoded when the host compressed it, and rewritten; anything else is refused.
    void aPlaylistAddressAnswersOnlyAWholePlaylist_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("status");
        QTest::newRow("a playlist") << "plain" << 200;
        QTest::newRow("bytes without a marker") << "segment" << 502;
        QTest::newRow("a manifest of the other kind") << "mpd" << 502;
        QTest::newRow("short of its Content-Length") << "cut-length" << 502;
        QTest::newRow("chunked, without its last chunk") << "cut-chunked" << 502;
        QTest::newRow("gzip") << "gzip" << 200;
        QTest::newRow("deflate") << "deflate" << 200;
        QTest::newRow("gzip that stops short of its end") << "gzip-unended" << 502;
        QTest::newRow("gzip short of its Content-Length") << "gzip-cut" << 502;
        QTest::newRow("a coding that cannot be undone") << "br" << 502;
    }
    void aPlaylistAddressAnswersOnlyAWholePlaylist() {
        QFETCH(QString, variant);
        QFETCH(int, status);
        auto medium = hls("/master/" + variant.toStdString());
        QVERIFY(medium);
        const std::string address = variantOf(*medium);
        QVERIFY(!address.empty());
        const Reply reply = request("GET", address);
        QCOMPARE(reply.status, status);
        if (status != 200) return;
        QVERIFY(reply.headers.count("Content-Encoding") == 0);
        const QStringList segments = addresses(reply.body);
        QCOMPARE(segments.size(), 200);
        QVERIFY(segments.back().endsWith(QLatin1String("/seg199.ts")));
        QVERIFY(segments.back().startsWith(medium->address().section(u'/', 0, 3)));
        // A range of it is a range of the text written, not of the host's.
        const Reply part = request("GET", address, {{"Range", "bytes=8-"}});
        QCOMPARE(part.status, 206);
        QVERIFY(part.body == reply.body.substr(8));
        QCOMPARE(part.headers.find("Content-Range")->second,
                 "bytes 8-" + std::to_string(reply.body.size() - 1) + "/" +
                     std::to_string(reply.body.size()));
    }

    // A segment the host compressed reaches libVLC decoded, or not at all.
    void aCompressedSegmentIsDecodedOrRefused() {
        auto medium = hls("/segments.m3u8");
        QVERIFY(medium);
        const std::string base = target(medium->address()).substr(0, 1 + 32 + 2);
        for (const char* coding : {"gzip", "deflate"}) {
            const Reply whole = request("GET", base + "/coded/" + coding + ".ts");
            QVERIFY2(whole.status == 200, coding);
            QVERIFY2(whole.body == segment, coding);
            QVERIFY2(whole.headers.count("Content-Encoding") == 0, coding);
            // A range of compressed bytes is no range of the segment.
            QCOMPARE(
                request("GET", base + "/coded/" + coding + ".ts", {{"Range", "bytes=0-99"}}).status,
                502);
        }
        QCOMPARE(request("GET", base + "/coded/br.ts").status, 502);
    }

    // One segment is served up to its bound, however long the host sends and however fast its
    // play moves; a medium is served up to its bound ahead of its play, and there its replies
    // wait, the one under way and the next, until the play moves on or the medium goes.
    void aSegmentIsBoundedAndAMediumWaitsForItsPlay() {
        constexpr uint64_t kSegment = uint64_t(256) << 20;
        auto medium = hls("/segments.m3u8");
        QVERIFY(medium);
        const std::string endless = target(medium->address()).substr(0, 1 + 32 + 2) + "/endless.ts";
        // Played on as it is served: only the segment's own bound ends it.
        auto played = 0ms;
        auto at = std::chrono::steady_clock::time_point{};
        medium->playedTo(played, at);
        uint64_t nextPlay = 32u << 20;
        bool cut = false;
        const uint64_t segmentBytes = drain(
            endless, kSegment + (64u << 20),
            [&](uint64_t got) {
                if (got < nextPlay) return;
                nextPlay += 32u << 20;
                medium->playedTo(played += 6s, at += 6s);
            },
            &cut);
        QVERIFY2(segmentBytes >= kSegment - (1u << 20) && segmentBytes <= kSegment,
                 qPrintable(QString::number(segmentBytes)));
        // Cut, and seen to be: a segment ended early is never taken for a whole one.
        QVERIFY(cut);

        // Nothing played: the reply stops at the medium's bound and waits there, as does the
        // next one; the play moving on lets both go on.
        medium->restartLead();
        std::atomic<uint64_t> held{0};
        std::thread first([&] {
            drain(endless, media::PlayLead::kAheadBytes + (8u << 20),
                  [&](uint64_t got) { held = got; });
        });
        QVERIFY(QTest::qWaitFor([&] { return held >= media::PlayLead::kAheadBytes; }, kLongMs));
        std::atomic<uint64_t> next{0};
        std::thread second([&] { next = drain(endless, 1u << 20); });
        const uint64_t heldAt = held;
        QVERIFY2(heldAt <= media::PlayLead::kAheadBytes + (128u << 10),
                 qPrintable(QString::number(heldAt)));
        medium->playedTo(played, at += 1s);
        medium->playedTo(played += 3s, at += 3s);
        first.join();
        second.join();
        QVERIFY(held > media::PlayLead::kAheadBytes + (8u << 20));
        QVERIFY(next > (1u << 20));

        // A reply waiting for a play that never comes ends with its medium.
        medium->restartLead();
        cut = false;
        held = 0;
        std::thread waiting([&] {
            drain(
                endless, UINT64_MAX, [&](uint64_t got) { held = got; }, &cut);
        });
        QVERIFY(QTest::qWaitFor([&] { return held >= media::PlayLead::kAheadBytes; }, kLongMs));
        medium.reset();
        waiting.join();
        QVERIFY(cut);
    }

    // A stopped medium's connections end at once, whatever is being sent on them: libVLC's
    // reader of an endless segment sees the end instead of waiting on it. The token stays, for
    // a replay.
    void aStoppedMediumsConnectionsEnd() {
        auto medium = hls("/segments.m3u8");
        QVERIFY(medium);
        const std::string endless = target(medium->address()).substr(0, 1 + 32 + 2) + "/endless.ts";
        const int fd = connectTo(endpoint->port());
        QVERIFY(fd >= 0);
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        const timeval timeout{20, 0};  // a bound on a stuck endpoint, not a time measured
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const std::string head =
            "GET " + endless + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(endpoint->port()) +
            "\r\n\r\n";
        QCOMPARE(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
        std::vector<char> buffer(64 * 1024);
        QVERIFY(::recv(fd, buffer.data(), buffer.size(), 0) > 0);  // the answer is under way
        medium->shutConnections();
        // What was on its way still comes, then the end: never the segment's hundreds of MiB.
        uint64_t after = 0;
        ssize_t n;
        while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0 && after < (64u << 20))
            after += uint64_t(n);
        QVERIFY2(n == 0 || (n < 0 && errno == ECONNRESET),
                 qPrintable(QStringLiteral("%1 bytes after the stop, then %2").arg(after).arg(n)));
        QCOMPARE(request("GET", target(medium->address())).status, 200);
    }

    // What a master declares of its rates moves no bound: not a segment's, not the medium's
    // ahead of its play.
    void noDeclaredRateMovesABound() {
        auto fast = hls("/declared/master/80000000000");
        QVERIFY(fast);
        const std::string variant = variantOf(*fast);
        QVERIFY(!variant.empty());
        const QStringList segments = addresses(request("GET", variant).body);
        QCOMPARE(segments.size(), 5);
        std::atomic<uint64_t> held{0};
        bool cut = false;
        std::thread reply([&] {
            drain(
                target(segments[0]), UINT64_MAX, [&](uint64_t got) { held = got; }, &cut);
        });
        QVERIFY(QTest::qWaitFor([&] { return held >= media::PlayLead::kAheadBytes; }, kLongMs));
        QVERIFY2(held <= media::PlayLead::kAheadBytes + (128u << 10),
                 qPrintable(QString::number(held)));
        fast.reset();
        reply.join();
        QVERIFY(cut);
    }

    // The end of a medium is served once the last segment of a playlist that ended, or of a
    // static manifest's last Period, or the last byte of a body or of a Representation's one
    // file went whole; not an earlier segment,
    // not a live medium's, not one the playlist names more than once, and not again after a seek
    // until it is served again.
    void theEndOfAMediumIsKnownOnceServed() {
        const auto base = [](const media::LoopbackEndpoint::Registration& medium) {
            return target(medium.address()).substr(0, 1 + 32 + 2);
        };
        struct Case {
            const char* manifest;
            std::vector<std::string> before, last;  // segments, and their Range, or none
        };
        const Case cases[] = {
            {"/ends/vod.m3u8", {"/ends/s0.ts", "/ends/s1.ts"}, {"/ends/s2.ts"}},
            {"/ends/live.m3u8", {"/ends/s0.ts", "/ends/s1.ts", "/ends/s2.ts"}, {}},
            // One segment named over and over: served, it is no sign of the end.
            {"/ends/repeat.m3u8", {"/ends/s0.ts"}, {}},
            {"/ends/ranges.m3u8",
             {"/ends/all.ts bytes=0-99", "/ends/all.ts bytes=100-199"},
             {"/ends/all.ts bytes=200-299"}},
            {"/ends/periods.mpd", {"/ends/p1-002.m4s", "/ends/p2-v-2.m4s"}, {"/ends/p2-v-3.m4s"}},
            {"/ends/timeline.mpd", {"/ends/t-4000.m4s"}, {"/ends/t-6000.m4s"}},
            // Its end is the file's last byte, whatever range carries it.
            {"/ends/ondemand.mpd",
             {"/ends/file.m4s bytes=0-99", "/ends/file.m4s bytes=100-199",
              "/ends/file.m4s bytes=200-999"},
             {"/ends/file.m4s bytes=1000-"}},
            {"/ends/ondemand.mpd", {"/ends/file.m4s bytes=0-99"}, {"/ends/file.m4s"}},
            {"/ends/live.mpd", {"/ends/p2-v-3.m4s"}, {}},
        };
        for (const Case& c : cases) {
            const bool dash = QByteArray(c.manifest).endsWith(".mpd");
            auto medium = endpoint->add(
                std::make_shared<media::MediumSession>(),
                QUrl(QString::fromStdString(hostOrigin() + c.manifest)),
                dash ? media::AddressRole::DashManifest : media::AddressRole::HlsPlaylist);
            QVERIFY(medium);
            QCOMPARE(request("GET", target(medium->address())).status, 200);
            // One kept-alive connection: the endpoint takes its next request once it is done
            // with the last, the end's count included.
            httplib::Client client("127.0.0.1", endpoint->port());
            client.set_keep_alive(true);
            const auto get = [&](const std::string& segment) {
                const auto space = segment.find(' ');
                httplib::Headers headers;
                if (space != std::string::npos) headers.emplace("Range", segment.substr(space + 1));
                const auto result = client.Get(base(*medium) + segment.substr(0, space), headers);
                return result ? result->status : 0;
            };
            const auto settled = [&] { return get(c.manifest) == 200; };
            for (const std::string& segment : c.before)
                QVERIFY2(get(segment) / 100 == 2, c.manifest);
            QVERIFY(settled());
            QVERIFY2(!medium->endServed(), c.manifest);
            for (const std::string& segment : c.last) QVERIFY2(get(segment) / 100 == 2, c.manifest);
            QVERIFY(settled());
            QVERIFY2(medium->endServed() == !c.last.empty(), c.manifest);
            medium->restartLead();
            QVERIFY2(!medium->endServed(), c.manifest);
        }

        // A body: only its last byte ends it.
        auto body = progressive("/film.mp4");
        QVERIFY(body);
        const std::string path = target(body->address());
        httplib::Client client("127.0.0.1", endpoint->port());
        client.set_keep_alive(true);
        const auto status = [&](const char* range) {
            const auto result = client.Get(path, {{"Range", range}});
            return result ? result->status : 0;
        };
        QCOMPARE(status("bytes=0-999"), 206);
        QCOMPARE(status("bytes=0-0"), 206);
        QVERIFY(!body->endServed());
        QCOMPARE(status("bytes=300000-"), 206);
        QCOMPARE(status("bytes=0-0"), 206);
        QVERIFY(body->endServed());
    }

    // A segment the endpoint gave up on (a 4xx passed on; a 5xx for the whole budget) is known
    // to the medium, so that the end libVLC reports after it is taken for the failure it is.
    // A segment served whole, or a playlist the host refused, is none; a new start forgets it.
    void aSegmentGivenUpIsKnown() {
        struct Case {
            const char* name;
            const char* manifest;
            std::string segment;  // after the medium's origin; none: the manifest alone
            bool givenUp;
        };
        const Case cases[] = {
            {"served", "/ends/vod.m3u8", "/ends/s0.ts", false},
            {"a 404", "/ends/vod.m3u8", "/ends/none", true},
            {"a 5xx to the end of the budget", "/ends/vod.m3u8", "/flaky.mp4", true},
            {"a playlist refused", "/nowhere.m3u8", {}, false},
        };
        for (const Case& c : cases) {
            auto session = std::make_shared<media::MediumSession>();
            session->setTimeScale(1000);  // the budget's minute in a few real milliseconds
            session->setPauseScale(0);
            auto medium =
                endpoint->add(session, QUrl(QString::fromStdString(hostOrigin() + c.manifest)),
                              media::AddressRole::HlsPlaylist);
            QVERIFY(medium);
            const int listed = request("GET", target(medium->address())).status;
            QVERIFY2((listed == 200) == !c.segment.empty(), c.name);
            if (!c.segment.empty()) {
                hostAway = c.segment == "/flaky.mp4";
                const auto back = qScopeGuard([this] { hostAway = false; });
                const std::string base = target(medium->address()).substr(0, 1 + 32 + 2);
                const int status = request("GET", base + c.segment).status;
                QVERIFY2((status / 100 == 2) != c.givenUp, c.name);
            }
            QVERIFY2(medium->segmentGivenUp() == c.givenUp, c.name);
            medium->restartLead();
            QVERIFY2(!medium->segmentGivenUp(), c.name);
        }
    }

    // A reader that gave up while its host was away is not handed out again: once the host is
    // back, the medium is served again, from where it was and from its start.
    void aReaderThatGaveUpIsNotKept() {
        auto medium = progressive("/flaky.mp4");
        QVERIFY(medium);
        const std::string path = target(medium->address());
        QVERIFY(request("GET", path).body == film);
        hostAway = true;
        const Reply away = request("GET", path, {{"Range", "bytes=300000-"}});
        QVERIFY(away.status == 0 || away.status >= 500);
        hostAway = false;
        const Reply on = request("GET", path, {{"Range", "bytes=300000-"}});
        QCOMPARE(on.status, 206);
        QVERIFY(on.body == film.substr(300000));
        const Reply replay = request("GET", path);
        QCOMPARE(replay.status, 200);
        QVERIFY(replay.body == film);
    }

    // libVLC's http access asks a progressive medium whole, then from an offset to its end; the
    // endpoint answers as a host would, under a name and a type that say nothing of the body.
    void progressiveBodyIsServedByRanges() {
        auto medium = progressive("/film.mp4");
        QVERIFY(medium);
        const std::string path = target(medium->address());
        QVERIFY2(path.size() == 1 + 32 + 9 && path.substr(33) == "/0/medium", path.c_str());
        const std::string total = "/" + std::to_string(film.size());

        const Reply whole = request("GET", path);
        QCOMPARE(whole.status, 200);
        QVERIFY(whole.body == film);
        QCOMPARE(QString::fromStdString(whole.headers.find("Content-Type")->second),
                 QStringLiteral("application/octet-stream"));
        QVERIFY(whole.headers.count("Accept-Ranges") == 1);

        struct Case {
            const char* range;
            int status;
            size_t first, last;  // of the bytes that come back
            std::string contentRange;
        };
        const size_t n = film.size();
        const Case cases[] = {
            {"bytes=300000-", 206, 300000, n - 1, "bytes 300000-" + std::to_string(n - 1) + total},
            {"bytes=10-19", 206, 10, 19, "bytes 10-19" + total},
            {"bytes=0-", 206, 0, n - 1, "bytes 0-" + std::to_string(n - 1) + total},
            {"bytes=5-999999999", 206, 5, n - 1, "bytes 5-" + std::to_string(n - 1) + total},
            {"bytes=-500", 416, 0, 0, "bytes */" + std::to_string(n)},
            {"bytes=0-1,5-9", 416, 0, 0, "bytes */" + std::to_string(n)},
        };
        for (const Case& c : cases) {
            const Reply reply = request("GET", path, {{"Range", c.range}});
            QVERIFY2(reply.status == c.status, c.range);
            const auto range = reply.headers.find("Content-Range");
            QVERIFY2(range != reply.headers.end() && range->second == c.contentRange, c.range);
            if (c.status == 206)
                QVERIFY2(reply.body == film.substr(c.first, c.last - c.first + 1), c.range);
        }
        QCOMPARE(request("GET", path, {{"Range", "bytes=" + std::to_string(n) + "-"}}).status, 416);
        const Reply head = request("HEAD", path);
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.empty());
        QCOMPARE(head.headers.find("Content-Length")->second, std::to_string(n));
        // Only the medium's own address: the host's names lead nowhere.
        QCOMPARE(request("GET", path.substr(0, 33) + "/0/film.mp4").status, 404);
        QCOMPARE(request("GET", path.substr(0, 33) + "/1/medium").status, 404);

        medium.reset();
        QCOMPARE(request("GET", path).status, 404);
    }

    // A medium asked from its start again (played again after its end) must still be what the
    // demux module was chosen for; a host that now answers a playlist is refused.
    void aProgressiveStartIsJudgedAgain() {
        auto medium = progressive("/turns");
        QVERIFY(medium);
        const std::string path = target(medium->address());
        const Reply first = request("GET", path);
        QCOMPARE(first.status, 200);
        QVERIFY(first.body == film.substr(0, 4096));
        QCOMPARE(request("GET", path).status, 502);
        // Further on the host no longer has the bytes: the reply breaks off, and is never ended
        // as if it were whole.
        QCOMPARE(request("GET", path, {{"Range", "bytes=2000-"}}).status, 0);
    }

    // A playlist asked more than five times with no segment between is refused, not fetched:
    // one that names itself, or two that name each other. A segment answered starts the count
    // again.
    void aPlaylistAskedOverAndOverIsRefused() {
        const auto hls = media::AddressRole::HlsPlaylist;
        auto self = endpoint->add(std::make_shared<media::MediumSession>(),
                                  QUrl(QString::fromStdString(hostOrigin() + "/self.m3u8")), hls);
        QVERIFY(self);
        const std::string address = target(self->address());
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) {
            const Reply again = request("GET", address);
            QCOMPARE(again.status, 200);
            names = named(again.body);
        }
        QCOMPARE(names.size(), size_t(2));
        QCOMPARE(names[0], address);
        QCOMPARE(request("GET", address).status, 502);
        // What a segment address answers clears the count.
        const Reply list = request("GET", names[1]);
        QCOMPARE(list.status, 200);
        QCOMPARE(named(list.body).size(), size_t(1));
        QCOMPARE(request("GET", named(list.body)[0]).status, 200);
        QCOMPARE(request("GET", address).status, 200);

        auto pair = endpoint->add(std::make_shared<media::MediumSession>(),
                                  QUrl(QString::fromStdString(hostOrigin() + "/a.m3u8")), hls);
        QVERIFY(pair);
        std::string next = target(pair->address());
        int answered = 0;
        for (; answered < 20; ++answered) {
            const Reply r = request("GET", next);
            if (r.status != 200) {
                QCOMPARE(r.status, 502);
                break;
            }
            next = named(r.body).at(0);
        }
        // a, b, a, b, ... : a's sixth ask is refused.
        QCOMPARE(answered, 10);
    }

    // The same for one answer asked again and again (what libVLC does with a body it cannot
    // read); not for ranges of one body, and a seek starts every count again.
    void anAnswerAskedOverAndOverIsRefused() {
        auto medium =
            endpoint->add(std::make_shared<media::MediumSession>(),
                          QUrl(QString::fromStdString(hostOrigin() + "/one-segment.m3u8")),
                          media::AddressRole::HlsPlaylist);
        QVERIFY(medium);
        const Reply list = request("GET", target(medium->address()));
        QCOMPARE(list.status, 200);
        const std::string address = named(list.body).at(0);
        for (int i = 0; i < 5; ++i) QCOMPARE(request("GET", address).status, 200);
        QCOMPARE(request("GET", address).status, 502);
        medium->seeked();
        QCOMPARE(request("GET", address).status, 200);
        for (int i = 0; i < 12; ++i) {
            const std::string range =
                "bytes=" + std::to_string(i * 100) + "-" + std::to_string(i * 100 + 99);
            QCOMPARE(request("GET", address, {{"Range", range}}).status, 206);
        }
    }

    // Heads that are no request of ours are refused on the spot; whole ones, sent one after
    // another on one connection as libVLC reuses it, are each answered.
    void headsOnOneConnection_data() {
        QTest::addColumn<QByteArray>("bytes");  // "@" for the medium's playlist, "%" its Host
        QTest::addColumn<QByteArray>("answers");
        QTest::newRow("two Hosts")
            << QByteArray("GET @ HTTP/1.1\r\nHost: %\r\nHost: %\r\n\r\n") << QByteArray("400");
        QTest::newRow("two Hosts, one foreign")
            << QByteArray("GET @ HTTP/1.1\r\nHost: %\r\nhost: attacker.example\r\n\r\n")
            << QByteArray("400");
        QTest::newRow("a folded line")
            << QByteArray("GET @ HTTP/1.1\r\nHost: %\r\nX-A: a\r\n b\r\n\r\n") << QByteArray("400");
        QTest::newRow("a head too large")
            << QByteArray("GET @ HTTP/1.1\r\nHost: %\r\nX-A: " + QByteArray(40000, 'a') +
                          "\r\n\r\n")
            << QByteArray("431");
        QTest::newRow("HTTP/2 spoken as text")
            << QByteArray("GET @ HTTP/2.0\r\nHost: %\r\n\r\n") << QByteArray("505");
        QTest::newRow("three in a row")
            << QByteArray(
                   "GET @ HTTP/1.1\r\nHost: %\r\n\r\nHEAD @ HTTP/1.1\r\nHost: %\r\n\r\n"
                   "GET @ HTTP/1.1\r\nHost: %\r\n\r\n")
            << QByteArray("200 200 200");
        QTest::newRow("a refusal keeps the connection")
            << QByteArray("POST @ HTTP/1.1\r\nHost: %\r\n\r\nGET @ HTTP/1.1\r\nHost: %\r\n\r\n")
            << QByteArray("405 200");
        QTest::newRow("HTTP/1.0 ends with its answer")
            << QByteArray("GET @ HTTP/1.0\r\nHost: %\r\n\r\nGET @ HTTP/1.1\r\nHost: %\r\n\r\n")
            << QByteArray("200");
        QTest::newRow("a body is never taken for a request")
            << QByteArray(
                   "GET @ HTTP/1.1\r\nHost: %\r\nContent-Length: 40\r\n\r\n"
                   "GET @ HTTP/1.1\r\nHost: attacker\r\n\r\n")
            << QByteArray("200");
    }
    void headsOnOneConnection() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answers);
        auto medium =
            endpoint->add(std::make_shared<media::MediumSession>(),
                          QUrl(fixture::q(svc->origin() + "/media/set/hls_ts/index.m3u8")),
                          media::AddressRole::HlsPlaylist);
        QVERIFY(medium);
        bytes.replace('@', QByteArray::fromStdString(target(medium->address())));
        bytes.replace('%', "127.0.0.1:" + QByteArray::number(endpoint->port()));
        const std::string reply = exchange(endpoint->port(), bytes.toStdString());
        QStringList statuses;
        for (size_t at = reply.find("HTTP/1.1 "); at != std::string::npos;
             at = reply.find("HTTP/1.1 ", at + 1))
            statuses << QString::fromStdString(reply.substr(at + 9, 3));
        QCOMPARE(statuses.join(u' '), QString::fromLatin1(answers));
        // Each GET answered 200 brought its playlist: the answers follow one another whole.
        const int gets = countOf(bytes.toStdString(), "GET ");
        QCOMPARE(countOf(reply, "#EXTM3U"), std::min(gets, int(answers.count("200"))));
    }

    // Connections that never finish a head, opened in a crowd by any local program, neither
    // stop the endpoint answering a medium's request nor hold descriptors without bound: at the
    // bound the oldest without a whole head make room, and each is closed at its deadline,
    // counted from its opening however slowly its bytes come.
    void aCrowdOfIdleAndSlowConnectionsStallsNothing() {
        constexpr int kSlow = 64;
        int idle = 2000;
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        const rlim_t wanted = rlim_t(idle + kSlow + 1024);
        if (limit.rlim_cur < wanted) {
            // Root (as CI runs) may raise the hard limit too; anyone else up to it.
            rlimit raised{wanted, std::max(wanted, limit.rlim_max)};
            if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
                limit.rlim_cur = std::min(wanted, limit.rlim_max);
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            getrlimit(RLIMIT_NOFILE, &limit);
            idle = std::min<int>(idle, int(limit.rlim_cur) - kSlow - 1024);
        }
        if (idle < 500) QSKIP("too few descriptors for a crowd");
        auto medium =
            endpoint->add(std::make_shared<media::MediumSession>(),
                          QUrl(fixture::q(svc->origin() + "/media/set/hls_ts/master.m3u8")),
                          media::AddressRole::HlsPlaylist);
        QVERIFY(medium);
        QCOMPARE(request("GET", target(medium->address())).status, 200);
        const int before = openDescriptors();

        std::vector<int> idleFds, slowFds;
        const auto cleanup = qScopeGuard([&] {
            for (int fd : idleFds) ::close(fd);
            for (int fd : slowFds) ::close(fd);
        });
        for (int i = 0; i < idle; ++i) {
            const int fd = connectTo(endpoint->port());
            QVERIFY(fd >= 0);
            idleFds.push_back(fd);
        }
        // A head whose end never comes within the test: one byte at a time, while the test
        // waits for the endpoint to close the connection.
        const std::string trickle =
            "GET " + target(medium->address()) +
            " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(endpoint->port()) +
            "\r\nX-Pad: " + std::string(4000, 'a');
        for (int i = 0; i < kSlow; ++i) {
            const int fd = connectTo(endpoint->port());
            QVERIFY(fd >= 0);
            QCOMPARE(::send(fd, trickle.data(), 1, MSG_NOSIGNAL), ssize_t(1));
            slowFds.push_back(fd);
        }
        // The endpoint's own descriptors: those of the process but the test's ends.
        const auto endpointHolds = [&] {
            return openDescriptors() - before - int(idleFds.size() + slowFds.size());
        };

        httplib::Client client("127.0.0.1", endpoint->port());
        client.set_read_timeout(20, 0);  // a bound on a stalled endpoint, not a time measured
        QElapsedTimer asked;
        asked.start();
        const httplib::Result playlist = client.Get(target(medium->address()));
        QVERIFY2(playlist && playlist->status == 200, "no answer while a crowd is connected");
        qInfo("answered in %lld ms with %d idle and %d slow connections", asked.elapsed(), idle,
              kSlow);
        QVERIFY(playlist->body.rfind("#EXTM3U", 0) == 0);
        QVERIFY2(endpointHolds() < 300, qPrintable(QString::number(endpointHolds())));

        // Each idle and slow connection is closed by the endpoint; a slow one is sent a further
        // byte whenever the test has waited a while, so that no single wait between its bytes
        // comes near the deadline.
        std::vector<pollfd> watched;
        for (int fd : idleFds) watched.push_back({fd, POLLIN, 0});
        for (int fd : slowFds) watched.push_back({fd, POLLIN, 0});
        std::vector<size_t> sent(slowFds.size(), 1);
        size_t open = watched.size();
        int peak = endpointHolds();
        QElapsedTimer bound, sinceByte;
        bound.start();
        sinceByte.start();
        while (open > 0 && bound.elapsed() < 60000) {
            ::poll(watched.data(), watched.size(), 250);
            if (sinceByte.elapsed() >= 250) {
                sinceByte.restart();
                for (size_t i = 0; i < slowFds.size(); ++i) {
                    pollfd& p = watched[idleFds.size() + i];
                    if (p.fd < 0 || sent[i] >= trickle.size()) continue;
                    if (::send(p.fd, trickle.data() + sent[i], 1, MSG_NOSIGNAL) == 1) ++sent[i];
                }
            }
            for (pollfd& p : watched) {
                if (p.fd < 0 || !p.revents) continue;
                char byte;
                if (::recv(p.fd, &byte, 1, MSG_DONTWAIT) > 0) continue;  // no answer is due
                p.fd = -1;
                --open;
            }
            peak = std::max(peak, endpointHolds());
        }
        QCOMPARE(open, size_t(0));
        QVERIFY2(peak < 300, qPrintable(QString::number(peak)));
        // And the medium is answered as before.
        QCOMPARE(request("GET", target(medium->address())).status, 200);
    }

    // A type a host writes with a line break in it is no header of the host's in what libVLC is
    // handed: the neutral type stands in.
    void aHostsTypeIsNoHeaderOfItsOwn() {
        HttpPeer peer;
        const QByteArray segmentBytes(376, '\x47');
        peer.respond = [&](const PeerRequest& req) -> QByteArray {
            if (req.target.endsWith(".m3u8")) {
                const QByteArray text =
                    "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n"
                    "#EXT-X-ENDLIST\n";
                return "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n"
                       "Content-Length: " +
                       QByteArray::number(text.size()) + "\r\n\r\n" + text;
            }
            return "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\rX-Injected: yes\r\n"
                   "Content-Length: " +
                   QByteArray::number(segmentBytes.size()) + "\r\n\r\n" + segmentBytes;
        };
        auto medium = endpoint->add(std::make_shared<media::MediumSession>(),
                                    QUrl(peer.origin() + QStringLiteral("/films/p.m3u8")),
                                    media::AddressRole::HlsPlaylist);
        QVERIFY(medium);
        // The peer answers on this thread's event loop: the endpoint is asked from another.
        std::string answer;
        std::atomic<bool> done{false};
        std::thread asking([&] {
            const Reply playlist = request("GET", target(medium->address()));
            const std::vector<std::string> segments = named(playlist.body);
            if (segments.size() == 1)
                answer = exchange(endpoint->port(), "GET " + segments[0] +
                                                        " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                        std::to_string(endpoint->port()) +
                                                        "\r\nConnection: close\r\n\r\n");
            done = true;
        });
        const auto join = qScopeGuard([&] { asking.join(); });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
        QVERIFY2(head.rfind("HTTP/1.1 200", 0) == 0, answer.c_str());
        QVERIFY2(head.find("X-Injected") == std::string::npos, head.c_str());
        QVERIFY2(head.find("\r\nContent-Type: application/octet-stream\r\n") != std::string::npos,
                 head.c_str());
    }

    // The endpoint is no address of a medium's, by whatever loopback name.
    void itsOwnPortIsNoOrigin() {
        for (const char* name : {"127.0.0.1", "localhost", "127.0.0.2", "[::1]"}) {
            const QUrl self(QStringLiteral("http://%1:%2/x/0/a.m3u8")
                                .arg(QLatin1String(name))
                                .arg(endpoint->port()));
            QVERIFY2(!endpoint->add(std::make_shared<media::MediumSession>(), self,
                                    media::AddressRole::HlsPlaylist),
                     name);
        }
    }
};

QTEST_GUILESS_MAIN(MediaEndpointTest)
#include "test_media_endpoint.moc"
