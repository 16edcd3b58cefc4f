// The media kit over libVLC, playing the service's clip: streams on the UI thread, the signed
// address, refused and failing addresses, and disposal at awkward moments. Every wait is for an
// event, with a generous limit; nothing here sleeps.

#include "../providers/provider_fixture.h"

#include "plugins/media_player/media_kit.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

namespace {
// The waits below poll or listen and return as soon as their condition holds, so this limit is
// spent in full only by a case that fails.
constexpr int kLimitMs = 30000;

// Looks for the library's path in this process's own memory map. If the map can't be read the
// answer is false, the same as not mapped.
bool libVlcMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libvlc");
}
}  // namespace

// One service, started once, serves all the cases, while each playback case makes its own player.
// A player's signals need the event loop to turn, so the cases wait through Qt Test instead of
// blocking.
class MediaKitTest : public QObject {
    Q_OBJECT
    fixture::Service svc;

    QString url(const std::string& path) { return fixture::q(svc->origin() + path); }

  private slots:
    void initTestCase() {
        // The arguments are handed over before initialize() and before any case creates a player.
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        QVERIFY(media::initialize());
        svc.start();
    }

    // libVLC costs the start-up tens of milliseconds: only the first player maps it.
    void libVlcWaitsForTheFirstPlayer() {
        // Must stay the first case: Qt Test runs the slots in the order they are declared, and a
        // player made by an earlier one would already have mapped the library. Since
        // initTestCase() has run by now, this also shows that initialize() alone does not load it.
        QVERIFY(!libVlcMapped());
        media::MediaPlayer player(1, QSize(640, 360), false);
        QVERIFY(libVlcMapped());
    }

    void decodeSizes_data() {
        QTest::addColumn<QSize>("visible");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("small stays") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("the preferred size stays") << QSize(2880, 1620) << QSize(2880, 1620);
        // Width and height shrink by one factor: 2880 / 3840 = 0.75, and 2160 * 0.75 = 1620.
        QTest::newRow("4K scales down") << QSize(3840, 2160) << QSize(2880, 1620);
        // Here the height is the tighter bound: 1620 / 4000 = 0.405, and 2000 * 0.405 = 810.
        QTest::newRow("tall keeps its aspect") << QSize(2000, 4000) << QSize(810, 1620);
    }
    void decodeSizes() {
        QFETCH(QSize, visible);
        QFETCH(QSize, decoded);
        QCOMPARE(media::decodeSize(visible, QSize(2880, 1620)), decoded);
    }

    void fittedDecodeSizes_data() {
        QTest::addColumn<QSize>("visible");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // A default QSize is invalid (-1 x -1) and stands for no box, so the video keeps its own
        // size.
        QTest::newRow("no box yet") << QSize(640, 360) << QSize() << QSize(640, 360);
        QTest::newRow("scaled up to the box")
            << QSize(640, 360) << QSize(1280, 720) << QSize(1280, 720);
        // At the full width of 1001 the height would be 1001 * 360 / 640 = 563.06; both sides then
        // go down to an even number, 1000 and 562.
        QTest::newRow("letterboxed, even")
            << QSize(640, 360) << QSize(1001, 1001) << QSize(1000, 562);
        // The box alone would allow 3840 x 2160, but the preferred size caps the result even when
        // the video is being enlarged.
        QTest::newRow("within the preferred size")
            << QSize(1920, 1080) << QSize(3840, 2160) << QSize(2880, 1620);
        QTest::newRow("scaled down to the box")
            << QSize(1920, 1080) << QSize(960, 540) << QSize(960, 540);
    }
    void fittedDecodeSizes() {
        QFETCH(QSize, visible);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QCOMPARE(media::fittedDecodeSize(visible, box, QSize(2880, 1620)), decoded);
    }

    // Shown in a 1280 x 720 box, the 640x360 clip is decoded at 1280 x 720 and painted there
    // unscaled, while the stream still tells the video's own size; the box may come through the
    // texture, or through the player before the texture id exists and the medium opens.
    void decodedAtTheShownSize_data() {
        QTest::addColumn<bool>("beforeTexture");
        QTest::newRow("box on the texture") << false;
        QTest::newRow("box on the player, before its texture") << true;
    }
    void decodedAtTheShownSize() {
        QFETCH(bool, beforeTexture);
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy texture(&player, &media::MediaPlayer::textureIdChanged);
        if (beforeTexture) {
            player.setDisplayBox(QSize(1280, 720));
            QVERIFY(player.open(url("/media/clip.mp4")));
        }
        // The id may have arrived already, and wait() only sees signals emitted after it is
        // called, so the count is checked first.
        QVERIFY(texture.count() == 1 || texture.wait(kLimitMs));
        media::Texture* tex = media::texture(*player.textureId());
        if (!beforeTexture) {
            // The box is set before open() in this row too, so the decoder's first size can
            // already take it into account.
            tex->setDisplayBox(QSize(1280, 720));
            QVERIFY(player.open(url("/media/clip.mp4")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tex->frameSize(), QSize(1280, 720), kLimitMs);
        // The extra parentheses keep the macro from splitting the braced value at its comma.
        QTRY_COMPARE_WITH_TIMEOUT(player.videoDimensions(), (media::VideoDimensions{640, 360}),
                                  kLimitMs);
        QImage canvas(1280, 720, QImage::Format_RGB32);
        // A known frame size does not prove that a picture is there yet; paint() needs a decoded
        // frame.
        QTRY_VERIFY_WITH_TIMEOUT(tex->decodedFrames() > 0, kLimitMs);
        canvas.fill(Qt::black);
        {
            QPainter p(&canvas);
            QVERIFY(tex->paint(p, QRectF(0, 0, 1280, 720)));
        }
        // The frame covers the target to its last pixel: the corners are the test picture's.
        int coloured = 0;
        // The canvas was filled with black, so a corner the frame did not reach still reads as
        // exactly black. Two of the four must differ, which leaves room for corners that are black
        // in the picture itself.
        for (QPoint at : {QPoint(0, 0), QPoint(1279, 0), QPoint(0, 719), QPoint(1279, 719)})
            coloured += canvas.pixel(at) != qRgb(0, 0, 0);
        QVERIFY(coloured >= 2);
    }

    void addresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("playable");
        // The address is judged by its form: nothing is started on this port for the case, and it
        // still has to pass.
        QTest::newRow("http") << "http://127.0.0.1:1/a.mp4" << true;
        QTest::newRow("https") << "https://example.org/a.mp4?sign=1.2" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("bare path") << "/etc/passwd" << false;
        QTest::newRow("device") << "v4l2:///dev/video0" << false;
        QTest::newRow("empty") << "" << false;
        // An allowed scheme is not enough; the host between the slashes must not be empty.
        QTest::newRow("no host") << "http:///a.mp4" << false;
    }
    void addresses() {
        QFETCH(QString, address);
        QFETCH(bool, playable);
        QCOMPARE(media::isPlayableAddress(address), playable);
    }

    void clipPlays() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        // The id is not there when the constructor returns. It comes with a later turn of the
        // event loop, so a spy connected now still catches it.
        QVERIFY(!player.textureId());
        QSignalSpy texture(&player, &media::MediaPlayer::textureIdChanged);
        QVERIFY(texture.wait(kLimitMs));
        QVERIFY(player.textureId().has_value());
        media::Texture* tex = media::texture(*player.textureId());
        QVERIFY(tex);

        bool offThread = false;
        QList<media::PositionState> positions;
        connect(&player, &media::MediaPlayer::positionChanged, this, [&](media::PositionState s) {
            offThread |= QThread::currentThread() != qApp->thread();
            positions << s;
        });
        connect(&player, &media::MediaPlayer::playbackChanged, this,
                [&] { offThread |= QThread::currentThread() != qApp->thread(); });
        // Painted as a view paints: each announced frame once, which lets the next one come.
        int painted = 0;
        QImage sink(64, 36, QImage::Format_RGB32);
        // The frames outlive the case (a frame announced as the player goes is still delivered):
        // the connection ends with the case's own variables.
        QObject paints;
        connect(tex, &media::Texture::frameAvailable, &paints, [&] {
            QPainter p(&sink);
            if (tex->paint(p, QRectF(0, 0, 64, 36))) ++painted;
        });
        QSignalSpy playing(&player, &media::MediaPlayer::playbackChanged);
        QVERIFY(player.open(url("/media/clip.mp4")));
        QCOMPARE(player.current(), QStringList{url("/media/clip.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(player.position().duration, media::Duration(4000ms), kLimitMs);
        // Ten paints need the chain of announcing, painting and announcing again to keep running;
        // a single delivered frame would not do.
        QTRY_VERIFY_WITH_TIMEOUT(painted >= 10, kLimitMs);
        QCOMPARE(player.videoDimensions(), (media::VideoDimensions{640, 360}));
        // No display box was set, so the frame keeps the video's own size.
        QCOMPARE(tex->frameSize(), QSize(640, 360));
        QImage canvas(64, 36, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter p(&canvas);
            // Painting outside the signal works too: the texture still holds its latest frame.
            QVERIFY(tex->paint(p, QRectF(0, 0, 64, 36)));
        }
        // The test picture is colourful: something other than black was drawn.
        bool coloured = false;
        for (int y = 0; y < canvas.height() && !coloured; ++y)
            for (int x = 0; x < canvas.width() && !coloured; ++x)
                coloured = qGray(canvas.pixel(x, y)) > 40;
        QVERIFY(coloured);
        // Played to its end.
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), kLimitMs);
        // Unlike isPlaying(), this stays true once the clip has ended.
        QVERIFY(player.hasPlayed());
        QVERIFY(!offThread);
        QVERIFY(positions.size() >= 2);
        QVERIFY(positions.last().position > positions.first().position);
        // The id is copied first because the player gives it up on disposal; the copy then shows
        // that the lookup no longer finds the texture.
        const qint64 id = *player.textureId();
        player.dispose();
        QVERIFY(!player.textureId());
        QVERIFY(!media::texture(id));
    }

    void signedAddress() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        const std::string sign = svc->issueSign("1700000000");
        QVERIFY(player.open(url("/media/signed/clip.mp4?vid=1002&index=1&sign=" + sign)));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        QCOMPARE(errors.count(), 0);
        bool signedRequest = false;
        // Checked at the service's end: at least one request must carry the sign exactly as
        // issued, so the query survived the way through the player.
        for (const auto& r : svc->requests("/media/signed/clip.mp4"))
            signedRequest |= r.queryValue("sign") == sign;
        QVERIFY(signedRequest);
    }

    void failingAddresses_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("bad signature 403") << "/media/signed/clip.mp4?vid=1002&index=1&sign=1.bad";
        QTest::newRow("missing 404") << "/media/none.mp4";
    }
    void failingAddresses() {
        QFETCH(QString, path);
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        // open() accepts these, as the address is well formed; the host's refusal arrives later as
        // a signal.
        QVERIFY(player.open(url(path.toStdString())));
        QVERIFY(errors.wait(kLimitMs));
        QVERIFY(!player.hasPlayed());
    }

    void localFileRefused() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QSignalSpy errors(&player, &media::MediaPlayer::errorOccurred);
        QVERIFY(!player.open(QStringLiteral("file:///etc/hostname")));
        // No event loop has turned since open(), so the error was emitted within the call itself.
        QCOMPARE(errors.count(), 1);
        QVERIFY(player.current().isEmpty());
    }

    // Nothing reaches the player after dispose, wherever playback was.
    void disposeWhilePlaying() {
        media::MediaPlayer player(1, QSize(2880, 1620), true);
        QVERIFY(player.open(url("/media/clip.mp4")));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), kLimitMs);
        // The spies start only once the clip is playing, and no event is processed between here
        // and dispose(). Whatever they count was therefore emitted by dispose() or after it.
        QSignalSpy any(&player, &media::MediaPlayer::positionChanged);
        QSignalSpy play(&player, &media::MediaPlayer::playbackChanged);
        player.dispose();
        // A turn of the loop for whatever libVLC had posted before the stop.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(any.count(), 0);
        QCOMPARE(play.count(), 0);
        QVERIFY(player.isDisposed());
    }

    void disposeRightAfterOpen() {
        for (int i = 0; i < 3; ++i) {
            auto player = std::make_unique<media::MediaPlayer>(1, QSize(2880, 1620), true);
            QVERIFY(player->open(url("/media/clip.mp4")));
            // Destroyed without dispose() and before the loop has turned since open(), so start-up
            // is cut short. The turn that follows delivers what was posted meanwhile, which must
            // not touch the deleted player.
            player.reset();
            QCoreApplication::processEvents();
        }
    }
};

QTEST_MAIN(MediaKitTest)
#include "test_media_kit.moc"
