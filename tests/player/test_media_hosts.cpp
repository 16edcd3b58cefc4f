// The player against media hosts as viewers meet them: quirks libVLC's own access tolerated
// (an https page sending to http, media declared as text, a cookie a hop sets and the origin
// requires) play; Back while a host hangs in its connect or TLS handshake cuts it, and leaves no
// thread or descriptor behind.

#include "../support/io_wait.h"
#include "media_host.h"
#include "nginx_host.h"

#include "plugins/media_player/media_kit.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);
// Back cuts the connect under way: it ends at once, well before the client's own time-outs
// (10 s for a connect, 15 s for a handshake's reply) could end it.
constexpr int kCutMs = 8000;

int entries(const char* folder) {
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}
int threads() {
    return entries("/proc/self/task");
}
int descriptors() {
    return entries("/proc/self/fd");
}

// A copy of the media set's folder in to, each file beside its gzip (file.gz) as a host that
// compresses whatever is asked keeps them.
bool gzipFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile in(from + u'/' + name);
        if (!in.open(QIODevice::ReadOnly)) return false;
        const QByteArray plain = in.readAll();
        QFile::copy(from + u'/' + name, to + u'/' + name);
        const QString gz = to + u'/' + name + QStringLiteral(".gz");
        gzFile out = gzopen(QFile::encodeName(gz).constData(), "wb9");
        if (!out || gzwrite(out, plain.constData(), unsigned(plain.size())) != plain.size()) {
            if (out) gzclose(out);
            return false;
        }
        gzclose(out);
    }
    return true;
}

// Sockets of this machine still sending their SYN to the loopback port.
int connectingTo(int port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return 0;
    const QByteArray remote =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int n = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        n += fields.size() > 3 && fields[2] == remote && fields[3] == "02";
    }
    return n;
}

// A listening socket whose accept queue is full and never read: a connect to it hangs.
class FullBacklog {
  public:
    FullBacklog() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // A queue of none holds one: the first fills it, the others wait in their SYN.
        for (int i = 0; i < 3; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(s, reinterpret_cast<sockaddr*>(&address), length);
            fillers_.push_back(s);
        }
    }
    ~FullBacklog() {
        for (int s : fillers_) ::close(s);
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return port_; }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};
}  // namespace

class MediaHostsTest : public QObject {
    Q_OBJECT
    MediaHost http;
    MediaHost https{true};
    // Accepts and reads, never answers a TLS hello.
    QTcpServer silent;
    QList<QTcpSocket*> silentSockets;
    FullBacklog full;
    QTemporaryDir compressedSet;
    NginxHost compressing;

    static QString mediaFile(const char* name) {
        return QStringLiteral(VELMOR_MEDIA_SET_DIR "/") + QLatin1String(name);
    }

    // Opens address, waits until connecting is under way (started()), then goes Back: -1 when
    // connecting never began, else 0. (That the UI thread never waits on libVLC's stop is held
    // by construction, and the player page's test scripts a stop that blocks to show it.)
    qint64 playAndBack(const QString& address, const std::function<bool()>& started) {
        auto player = std::make_unique<media::MediaPlayer>(1, QSize(640, 360), true);
        player->open(address);
        if (!QTest::qWaitFor(started, kLimitMs)) return -1;
        player->dispose();
        player.reset();
        return 0;
    }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        const std::string mp4 = MediaHost::read(mediaFile("mp4_faststart.mp4"));
        const std::string mkv = MediaHost::read(mediaFile("hevc.mkv"));
        const std::string webm = MediaHost::read(mediaFile("vp9.webm"));
        QVERIFY(!mp4.empty() && !mkv.empty() && !webm.empty());

        httplib::Server& s = http.server();
        MediaHost::serve(s, "/clip.mp4", mp4, "video/mp4");
        // nginx's default type, and Debian's mime.types has no .mkv.
        MediaHost::serve(s, "/plain.mkv", mkv, "text/plain");
        MediaHost::serve(s, "/page.webm", webm, "text/html; charset=utf-8");
        MediaHost::serve(s, "/odd.mp4", mp4, "text/x-anything");
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Set-Cookie", "viewer=signed-40; Path=/media; HttpOnly");
            res.set_header("Location", "/media/guarded.mp4");
        });
        // Every request of the medium, its ranges and seeks too, needs the hop's cookie.
        s.Get("/media/guarded.mp4", [mp4](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Cookie").find("viewer=signed-40") == std::string::npos) {
                res.status = 403;
                return;
            }
            res.set_content(mp4, "video/mp4");
        });
        // One byte of the asked range per connection, then the connection drops.
        s.Get("/dribble.mp4", [mp4](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(mp4.size(), "video/mp4",
                                     [mp4](size_t offset, size_t, httplib::DataSink& sink) {
                                         sink.write(mp4.data() + offset, 1);
                                         return false;
                                     });
        });
        QVERIFY(http.start());
        https.server().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", http.url("/clip.mp4").toStdString());
        });
        QVERIFY(https.start());

        QVERIFY(silent.listen(QHostAddress::LocalHost));
        connect(&silent, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = silent.nextPendingConnection()) silentSockets << s;
        });
        QVERIFY(full.port() > 0);

        // nginx sends the gzip of every file it has one of, whatever the client asks.
        for (const char* folder : {"hls_ts", "dash"})
            QVERIFY(
                gzipFolder(mediaFile(folder), compressedSet.filePath(QString::fromLatin1(folder))));
        QVERIFY(compressing.start(compressedSet.path(), QStringLiteral("    gzip_static always;")));
    }

    // A host that compresses every playlist, manifest and segment it sends: decoded, each plays
    // as bare libVLC plays it.
    void aHostThatCompressesEverythingPlays_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("HLS master, variant and segments") << QStringLiteral("/hls_ts/master.m3u8");
        QTest::newRow("DASH manifest and segments") << QStringLiteral("/dash/manifest.mpd");
    }
    void aHostThatCompressesEverythingPlays() {
        QFETCH(QString, path);
        media::MediaPlayer player(1, QSize(640, 360), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(compressing.url(path)));
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 3s || !errors.isEmpty(), kLimitMs);
        QCOMPARE(errors.count(), 0);
        player.dispose();
    }

    void hostQuirksPlay_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("https sending to http") << https.url("/down");
        QTest::newRow("declared text/plain") << http.url("/plain.mkv");
        QTest::newRow("declared text/html") << http.url("/page.webm");
        QTest::newRow("declared another text") << http.url("/odd.mp4");
        QTest::newRow("a cookie of a hop") << http.url("/hop");
    }
    void hostQuirksPlay() {
        QFETCH(QString, address);
        media::MediaPlayer player(1, QSize(640, 360), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(player.open(address));
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 0us || !errors.isEmpty(), kLimitMs);
        QCOMPARE(errors.count(), 0);
        // A seek asks the origin again, with the same cookies.
        player.seek(7s);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 7s || !errors.isEmpty(), kLimitMs);
        QCOMPARE(errors.count(), 0);
        player.dispose();
    }

    // A host that answers a byte per connection ends in the notice after a few requests, not
    // one request per byte.
    void aDribblingHostIsAskedAFewTimes() {
        media::MediaPlayer player(1, QSize(640, 360), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        http.clear();
        QVERIFY(player.open(http.url("/dribble.mp4")));
        QVERIFY(errors.wait(kLimitMs));
        player.dispose();
        QVERIFY2(http.count("/dribble.mp4") <= 8,
                 qPrintable(QString::number(http.count("/dribble.mp4"))));
    }

    void backWhileConnecting_data() {
        QTest::addColumn<int>("host");
        QTest::newRow("a TLS handshake never answered") << 0;
        QTest::newRow("a connection never accepted") << 1;
    }
    void backWhileConnecting() {
        QFETCH(int, host);
        const QString address =
            host == 0 ? QStringLiteral("https://127.0.0.1:%1/clip.mp4").arg(silent.serverPort())
                      : QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(full.port());
        const auto round = [&] {
            const int before = host == 0 ? int(silentSockets.size()) : connectingTo(full.port());
            const qint64 away = playAndBack(address, [&] {
                return host == 0 ? silentSockets.size() > before
                                 : connectingTo(full.port()) > before;
            });
            // Seen from the host before it lets go of anything: the player's end of the
            // handshake closes, its SYN is no longer sent.
            const bool cut = away >= 0 && QTest::qWaitFor(
                                              [&] {
                                                  return host == 0
                                                             ? silentSockets.last()->state() ==
                                                                   QAbstractSocket::UnconnectedState
                                                             : connectingTo(full.port()) <= before;
                                              },
                                              kCutMs);
            qDeleteAll(silentSockets);
            silentSockets.clear();
            return cut ? away : -2;
        };
        // The first round makes libVLC's instance and loads its modules.
        QVERIFY(round() >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(host == 1 || silentSockets.isEmpty(), kLimitMs);
        const int threadLevel = threads();
        const int descriptorLevel = descriptors();
        for (int i = 0; i < 20; ++i) {
            const qint64 away = round();
            QVERIFY2(away != -1, "the player never began to connect");
            QVERIFY2(away != -2, "Back left the connect to run on");
        }
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= threadLevel, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(descriptors() <= descriptorLevel, kLimitMs);
    }
};

QTEST_MAIN(MediaHostsTest)
#include "test_media_hosts.moc"
