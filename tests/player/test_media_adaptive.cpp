// HLS and DASH through the kit, from the local content service: a master playlist with its
// variant and .ts segments, fMP4 segments behind an EXT-X-MAP, and DASH with separate audio and
// video sets each play, know their length and seek both ways; libVLC reads them only from the
// loopback endpoint, and never through a proxy the environment names.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <httplib.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {
const int kLimitMs = fixture::ioWaitMs(30000);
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

    // libVLC would send its requests for the loopback address to the proxy the environment
    // names, the medium's token with them. The proxy stays the application's own (Qt reads it).
    void noLoopbackRequestGoesToAProxy() {
        httplib::Server proxy;
        std::atomic<int> proxied{0};
        proxy.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
            ++proxied;
            res.status = 502;
            return httplib::Server::HandlerResponse::Handled;
        });
        const int port = proxy.bind_to_any_port("127.0.0.1");
        QVERIFY(port > 0);
        std::thread serving([&] { proxy.listen_after_bind(); });
        const auto cleanup = qScopeGuard([&] {
            qunsetenv("http_proxy");
            qunsetenv("HTTP_PROXY");
            proxy.stop();
            serving.join();
        });
        const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port);
        qputenv("http_proxy", address);
        {
            media::MediaPlayer player(1, QSize(2880, 1620), true);
            QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
            QVERIFY(player.open(url("hls_ts/master.m3u8")));
            QTRY_VERIFY_WITH_TIMEOUT(player.position().position > 500ms || errors.count() > 0,
                                     kLimitMs);
            QCOMPARE(errors.count(), 0);
        }
        QCOMPARE(proxied.load(), 0);
        QCOMPARE(qgetenv("HTTP_PROXY"), address);
    }
};

QTEST_MAIN(MediaAdaptiveTest)
#include "test_media_adaptive.moc"
