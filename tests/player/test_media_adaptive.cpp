// HLS and DASH through the kit, from the local content service: a master playlist with its
// variant and .ts segments, fMP4 segments behind an EXT-X-MAP, and DASH with separate audio and
// video sets each play, know their length and seek both ways; libVLC reads them only from the
// loopback endpoint, and never through a proxy the environment names.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);

// A proxy the environment names from the program's start, as a viewer's desktop session does,
// moved out of libVLC's sight as the host does it: before main, while no other thread runs. It
// only listens: any connection to it is a request libVLC sent there.
struct Proxy {
    int fd = -1;
    QByteArray address;
    Proxy() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            fd = -1;
            return;
        }
        address = "http://127.0.0.1:" + QByteArray::number(ntohs(at.sin_port));
        ::setenv("http_proxy", address.constData(), 1);
        ::unsetenv("HTTP_PROXY");
        media::hideProxyFromLibVlc();
    }
} proxy;
}  // namespace

class MediaAdaptiveTest : public QObject {
    Q_OBJECT
    fixture::Service svc;

    QString url(const char* path) const { return fixture::q(svc->origin() + "/media/set/" + path); }

  private slots:
    void initTestCase() {
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        svc.start();
    }

    void playsAndSeeks_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("HLS master, .ts") << "hls_ts/master.m3u8";
        QTest::newRow("HLS, fMP4") << "hls_fmp4/index.m3u8";
        QTest::newRow("DASH, audio and video apart") << "dash/manifest.mpd";
        QTest::newRow("DASH on demand, a file a stream") << "dash_ondemand/manifest.mpd";
    }
    void playsAndSeeks() {
        QFETCH(QString, path);
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        svc->clearRequests();
        QVERIFY(player.open(url(path.toUtf8().constData())));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().duration >= 9500ms, kLimitMs);
        QVERIFY(player.position().duration <= 10500ms);
        QTRY_COMPARE_WITH_TIMEOUT(player.videoDimensions(), (media::VideoDimensions{320, 180}),
                                  kLimitMs);
        // Forward, past the segments read so far, then back near the start.
        player.seek(7000ms);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position >= 7000ms - 1000ms, kLimitMs);
        player.seek(1000ms);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position < 4000ms, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 1000ms, kLimitMs);
        QCOMPARE(errors.count(), 0);
    }

    // An on-demand manifest whose indexRange names bytes that are no segment index (the moov
    // box): libVLC asks for them and finds no segment to play, without falling over. The medium
    // stays wanted and gives no picture, which the player page's stall watch ends in the notice.
    void aHostileIndexIsNoCrash() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        svc->clearRequests();
        QVERIFY(player.open(url("dash_ondemand/hostile.mpd")));
        const auto askedForTheIndex = [&] {
            for (const auto& r : svc->requests())
                if (r.path.ends_with("/dash_ondemand/ffmpeg-stream0.mp4"))
                    for (auto [it, end] = r.headers.equal_range("range"); it != end; ++it)
                        if (it->second == "bytes=32-819") return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(askedForTheIndex() || !errors.isEmpty(), kLimitMs);
        QVERIFY(player.progress().wanted || !errors.isEmpty());
        QCOMPARE(player.progress().newPictures, 0u);
        player.dispose();
    }

    // A picture is decoded at its own size fitted in the view's box, whatever buffer libVLC's
    // decoder pads it in: H.264 in MPEG-TS tells its size to the decoder alone.
    void decodesThePictureFitted_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("inWide");    // decoded for a box of 1280 x 720
        QTest::addColumn<QSize>("inSquare");  // for one of 1000 x 1000
        // Its media playlist alone: a master names the RESOLUTION, which libVLC takes.
        QTest::newRow("HLS, .ts") << "hls_ts/index.m3u8" << QSize(1280, 720) << QSize(1000, 562);
        QTest::newRow("HLS, fMP4") << "hls_fmp4/index.m3u8" << QSize(1280, 720) << QSize(1000, 562);
        QTest::newRow("DASH") << "dash/manifest.mpd" << QSize(1280, 720) << QSize(1000, 562);
        // One MPEG-TS file, played as a film.
        QTest::newRow("MPEG-TS") << "hls_ts/seg0.ts" << QSize(1280, 720) << QSize(1000, 562);
        // 320 x 180 pixels of 4:3, seen as 427 x 180.
        QTest::newRow("HLS, .ts, wide pixels")
            << "hls_wide/index.m3u8" << QSize(1280, 540) << QSize(1000, 420);
    }
    void decodesThePictureFitted() {
        QFETCH(QString, path);
        QFETCH(QSize, inWide);
        QFETCH(QSize, inSquare);
        for (const auto& [box, decoded] :
             {std::pair{QSize(1280, 720), inWide}, std::pair{QSize(1000, 1000), inSquare}}) {
            media::MediaPlayer player(1, QSize(2880, 1620), true);
            player.setDisplayBox(box);
            QTRY_VERIFY_WITH_TIMEOUT(player.textureId().has_value(), kLimitMs);
            media::Texture* texture = media::texture(*player.textureId());
            QVERIFY(texture);
            QVERIFY(player.open(url(path.toUtf8().constData())));
            QTRY_VERIFY_WITH_TIMEOUT(texture->decodedFrames() > 0, kLimitMs);
            QCOMPARE(texture->frameSize(), decoded);
        }
    }

    // libVLC would send its requests for the loopback address to the proxy the environment
    // names, the medium's token with them. The proxy stays the application's own (Qt reads it).
    void noLoopbackRequestGoesToAProxy() {
        QVERIFY(proxy.fd >= 0);
        QVERIFY(qEnvironmentVariableIsEmpty("http_proxy"));
        QCOMPARE(qgetenv("HTTP_PROXY"), proxy.address);
        {
            media::MediaPlayer player(1, QSize(2880, 1620), true);
            QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
            QVERIFY(player.open(url("hls_ts/master.m3u8")));
            QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 500ms || errors.count() > 0,
                                     kLimitMs);
            QCOMPARE(errors.count(), 0);
        }
        // A connection libVLC made waits in the listener's backlog.
        pollfd pending{proxy.fd, POLLIN, 0};
        QCOMPARE(::poll(&pending, 1, 0), 0);
    }
};

QTEST_MAIN(MediaAdaptiveTest)
#include "test_media_adaptive.moc"
