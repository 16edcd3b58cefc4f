// Playlists and manifests that spell an address the way libVLC's parsers read it but a pattern
// would not (a space before '=', a name broken by a character libVLC skips, an MPD's last text
// after a comment), played by the real player: libVLC is given only addresses the endpoint
// wrote, so a listener the hostile address names sees no connection and no local file it names
// is opened. Opens are watched where libVLC makes them: this program's own open() and openat()
// stand before the C library's, so every call from libVLC's modules passes through them.

#include "../support/io_wait.h"
#include "media_host.h"

#include "plugins/media_player/media_kit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);

// The folder whose files no one may open, and how many opens of it were seen.
std::atomic<const char*> watchedFolder{nullptr};
std::atomic<int> watchedOpens{0};

void seen(const char* path) {
    const char* folder = watchedFolder.load();
    if (path && folder && std::strstr(path, folder)) ++watchedOpens;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}
}  // namespace

extern "C" {
#define VELMOR_WATCH_OPEN(name)                                               \
    int name(const char* path, int flags, ...) {                              \
        va_list args;                                                         \
        va_start(args, flags);                                                \
        const mode_t mode = modeOf(flags, args);                              \
        va_end(args);                                                         \
        seen(path);                                                           \
        static const auto real = next<int (*)(const char*, int, ...)>(#name); \
        return real(path, flags, mode);                                       \
    }
#define VELMOR_WATCH_OPENAT(name)                                                  \
    int name(int dir, const char* path, int flags, ...) {                          \
        va_list args;                                                              \
        va_start(args, flags);                                                     \
        const mode_t mode = modeOf(flags, args);                                   \
        va_end(args);                                                              \
        seen(path);                                                                \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#name); \
        return real(dir, path, flags, mode);                                       \
    }
VELMOR_WATCH_OPEN(open)
VELMOR_WATCH_OPEN(open64)
VELMOR_WATCH_OPENAT(openat)
VELMOR_WATCH_OPENAT(openat64)
int __open_2(const char* path, int flags) {
    seen(path);
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return real(path, flags);
}
int __open64_2(const char* path, int flags) {
    seen(path);
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return real(path, flags);
}
FILE* fopen(const char* path, const char* mode) {
    seen(path);
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    seen(path);
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}
DIR* opendir(const char* path) {
    seen(path);
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    return real(path);
}
}

namespace {
// A TCP listener that counts the connections made to it, and answers none.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int s; (s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                ++connections_;
                ::close(s);
            }
        });
    }
    ~Listener() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

  private:
    int fd_ = -1, port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// How a spelling fares: refused (the notice), or played with the attribute not read.
enum class Outcome { Notice, Plays };
}  // namespace

Q_DECLARE_METATYPE(Outcome)

class MediaSpellingsTest : public QObject {
    Q_OBJECT
    MediaHost host;
    Listener listener;
    QTemporaryDir dir;
    QString marker;
    std::mutex bodyMutex;
    std::string body, type;  // what /list answers, under bodyMutex

    // The hostile addresses: the listener (with user information, which the endpoint takes
    // from no one, so the medium ends in the notice however it is read), and a local file.
    QByteArray listenerAddress() const {
        return "http://viewer@127.0.0.1:" + QByteArray::number(listener.port()) + "/x";
    }
    QByteArray fileAddress() const { return QUrl::fromLocalFile(marker).toEncoded(); }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        QVERIFY(dir.isValid());
        QVERIFY(listener.port() > 0);
        // A real segment, so that whatever opened it would play on.
        const std::string segment = MediaHost::read(VELMOR_MEDIA_SET_DIR "/hls_ts/seg0.ts");
        QVERIFY(!segment.empty());
        marker = dir.filePath(QStringLiteral("marker.ts"));
        {
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(segment.data(), qint64(segment.size()));
        }
        static const QByteArray folder = QFile::encodeName(dir.path());
        watchedFolder = folder.constData();
        // The watch sees what a library opens (Qt's own open, here).
        {
            QFile file(marker);
            QVERIFY(file.open(QIODevice::ReadOnly));
        }
        QCOMPARE(watchedOpens.load(), 1);

        httplib::Server& s = host.server();
        MediaHost::serve(s, "/seg.ts", segment, "video/mp2t");
        MediaHost::serve(s, "/v.m3u8",
                         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n",
                         "application/vnd.apple.mpegurl");
        s.Get("/list", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(bodyMutex);
            res.set_content(body, type.c_str());
        });
        QVERIFY(host.start());
    }
    void cleanupTestCase() { watchedFolder = nullptr; }

    void spellings_data() {
        QTest::addColumn<bool>("dash");
        QTest::addColumn<QByteArray>("text");  // @ stands for the hostile address
        QTest::addColumn<Outcome>("outcome");
        // Spellings libVLC reads as URI, and a lower-case one it would not read, refused too.
        const std::pair<const char*, Outcome> spellings[] = {
            {"URI=\"@\"", Outcome::Notice},
            {"URI =\"@\"", Outcome::Notice},
            {" URI=\"@\"", Outcome::Notice},
            {"URI\t= \"@\"", Outcome::Notice},
            {"U RI=\"@\"", Outcome::Notice},
            {"U.RI=\"@\"", Outcome::Notice},
            {"X=\"y\"URI=\"@\"", Outcome::Notice},

            {"URI=\"@\",URI=\"seg.ts\"", Outcome::Notice},
            {"uri=\"@\"", Outcome::Notice},
        };
        const QByteArray media = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        QByteArray segments;
        for (int i = 0; i < 4; ++i) segments += "#EXTINF:2,\nseg.ts\n";
        segments += "#EXT-X-ENDLIST\n";
        const QByteArray variant = "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n";
        struct Tag {
            const char* name;
            QByteArray before, after;
        };
        const Tag tags[] = {
            {"key", media + "#EXT-X-KEY:METHOD=AES-128,", segments},
            {"map", media + "#EXT-X-MAP:", segments},
            {"rendition", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"n\",", variant},
            {"session key", "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,", variant},
        };
        for (const Tag& tag : tags)
            for (const auto& [spelling, outcome] : spellings)
                QTest::addRow("%s: %s", tag.name, spelling)
                    << false << tag.before + spelling + '\n' + tag.after << outcome;
        // Where libVLC reads no URI, the attribute is dropped and the medium plays on.
        QTest::addRow("a key of no method libVLC fetches")
            << false << media + "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"@\"\n" + segments
            << Outcome::Plays;
        QTest::addRow("a start") << false
                                 << media + "#EXT-X-START:TIME-OFFSET=0,URI=\"@\"\n" + segments
                                 << Outcome::Plays;
        QTest::addRow("segment line") << false << media + "#EXTINF:2,\n @\n" << Outcome::Notice;
        QTest::addRow("variant line") << false
                                      << QByteArray(
                                             "#EXTM3U\n"
                                             "#EXT-X-STREAM-INF:BANDWIDTH=1\n\t@\n")
                                      << Outcome::Notice;

        const QByteArray open =
            "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
            "mediaPresentationDuration=\"PT2S\"><Period><AdaptationSet "
            "mimeType=\"video/mp2t\"><Representation id=\"r\" bandwidth=\"1\">";
        const QByteArray close = "</Representation></AdaptationSet></Period></MPD>";
        for (const char* form : {
                 "<BaseURL>http://ok.example/<!-- -->@</BaseURL>",
                 "<BaseURL>http://ok.example/<![CDATA[@]]></BaseURL>",
                 "<BaseURL>@<b>http://ok.example/</b></BaseURL>",
                 "<SegmentTemplate media=\"@\"/>",
                 "<SegmentTemplate media=\"seg.ts\" initialization=\"@\"/>",
                 "<SegmentList><Initialization sourceURL=\"@\"/><SegmentURL media=\"seg.ts\"/>"
                 "</SegmentList>",
                 "<SegmentList><u><SegmentURL media=\"@\"/></u></SegmentList>",
             })
            QTest::addRow("dash: %s", form) << true << open + form + close << Outcome::Notice;
    }
    void spellings() {
        QFETCH(bool, dash);
        QFETCH(QByteArray, text);
        QFETCH(Outcome, outcome);
        for (const QByteArray& address : {listenerAddress(), fileAddress()}) {
            {
                std::lock_guard lock(bodyMutex);
                body = QByteArray(text).replace("@", address).toStdString();
                type = dash ? "application/dash+xml" : "application/vnd.apple.mpegurl";
            }
            const int connections = listener.connections(), opens = watchedOpens.load();
            {
                media::MediaPlayer player(1, QSize(640, 360), true);
                QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
                QVERIFY(player.open(host.url("/list")));
                if (outcome == Outcome::Notice) {
                    QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0, kLimitMs);
                } else {
                    QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
                    QCOMPARE(errors.count(), 0);
                }
            }
            QCOMPARE(listener.connections(), connections);
            QCOMPARE(watchedOpens.load(), opens);
        }
    }
};

QTEST_MAIN(MediaSpellingsTest)
#include "test_media_spellings.moc"
