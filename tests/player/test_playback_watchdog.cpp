// The stall watch over a scripted player, on manual kit time: 15 s with no frame, no time played,
// no byte arrived and nothing asked while playback is wanted is a stall; each of those starts
// the wait again, a pause or the end stops it, and a slow but moving link plays on.

#include "scripted_backend.h"

#include "screens/vlc/playback_watchdog.h"

#include "kit/time.h"

#include <QPainter>
#include <QTest>

using namespace std::chrono_literals;
using player_test::ScriptedBackend;

namespace {

struct Watched {
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<media::MediaPlayer> player;
    int stalls = 0;
    std::unique_ptr<PlaybackWatchdog> watchdog;

    Watched() {
        auto owned = std::make_unique<ScriptedBackend>();
        owned->drawsFrames = true;
        backend = owned.get();
        player = std::make_unique<media::MediaPlayer>(1, QSize(640, 360), true, std::move(owned));
        // As the page does: the player stops.
        watchdog = std::make_unique<PlaybackWatchdog>(player.get(), [this] {
            ++stalls;
            player->stop();
        });
        kit::Time::advance(0);  // the texture
        player->open(QStringLiteral("http://host/a.m3u8"));
    }
    // Moves the clock a second at a time, as a running clock does.
    void pass(qint64 ms) {
        for (; ms > 0; ms -= 1000) kit::Time::advance(std::min<qint64>(ms, 1000));
    }
    void paint(bool newFrame) {
        QImage image(16, 9, QImage::Format_RGB32);
        QPainter painter(&image);
        backend->texture.newFrame = newFrame;
        backend->texture.paint(painter, QRectF(0, 0, 16, 9));
    }
};

}  // namespace

class PlaybackWatchdogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { kit::Time::setManual(true); }

    // Nothing comes: the stall is told once, 15 s on (within a look), and not again.
    void nothingComesIsAStall() {
        Watched w;
        w.pass(PlaybackWatchdog::kStallMs - 1000);
        QCOMPARE(w.stalls, 0);
        w.pass(2 * PlaybackWatchdog::kLookMs);
        QCOMPARE(w.stalls, 1);
        w.pass(60000);
        QCOMPARE(w.stalls, 1);
        // Wanted again (the viewer presses play): the wait runs again.
        w.player->play();
        w.pass(PlaybackWatchdog::kStallMs + 2 * PlaybackWatchdog::kLookMs);
        QCOMPARE(w.stalls, 2);
    }

    // Each sign of life at 10 s starts the wait again: no stall at 24 s, one by 27 s.
    void eachSignOfLifeStartsTheWaitAgain_data() {
        QTest::addColumn<int>("sign");
        QTest::newRow("a frame painted") << 0;
        QTest::newRow("the time moved") << 1;
        QTest::newRow("bytes arrived") << 2;
        QTest::newRow("a seek") << 3;
        QTest::newRow("paused and resumed") << 4;
    }
    void eachSignOfLifeStartsTheWaitAgain() {
        QFETCH(int, sign);
        Watched w;
        w.pass(10000);
        switch (sign) {
            case 0:
                w.paint(true);
                break;
            case 1:
                w.player->reportPosition(3s, 10s);
                break;
            case 2:
                w.backend->bytes += 1;
                break;
            case 3:
                w.player->seek(5s);
                break;
            case 4:
                w.player->pause();
                w.player->play();
                break;
        }
        w.pass(14000);
        QCOMPARE(w.stalls, 0);
        w.pass(3000);
        QCOMPARE(w.stalls, 1);
    }

    // The frozen picture painted again (the overlay shown over it, a resize) is no new frame.
    void aPictureRepaintedIsNoProgress() {
        Watched w;
        for (int i = 0; i < 16; ++i) {
            w.paint(false);
            w.pass(1000);
        }
        QCOMPARE(w.stalls, 1);
    }

    // A link that brings a few bytes every 10 s, with no frame for a minute, plays on; when they
    // stop, it stalls.
    void aSlowButMovingLinkPlaysOn() {
        Watched w;
        for (int i = 0; i < 10; ++i) {
            w.pass(10000);
            w.backend->bytes += 100;
        }
        QCOMPARE(w.stalls, 0);
        w.pass(PlaybackWatchdog::kStallMs + 2 * PlaybackWatchdog::kLookMs);
        QCOMPARE(w.stalls, 1);
    }

    // While the endpoint asks a silent host again, nothing arriving is no stall, however long:
    // the wait starts when it gives up, and the notice comes 15 s later. Asked again once more
    // after that, the wait starts again.
    void aHostAskedAgainHoldsTheWait() {
        Watched w;
        w.pass(10000);
        w.backend->asking = true;
        w.pass(70000);
        QCOMPARE(w.stalls, 0);
        w.backend->asking = false;
        w.pass(PlaybackWatchdog::kStallMs - 1000);
        QCOMPARE(w.stalls, 0);
        w.backend->asking = true;
        w.pass(5000);
        w.backend->asking = false;
        w.pass(PlaybackWatchdog::kStallMs - 1000);
        QCOMPARE(w.stalls, 0);
        w.pass(1000);
        QCOMPARE(w.stalls, 1);
    }

    // Nothing is wanted while paused by the viewer, after a stop or after the end: no stall,
    // however long.
    void nothingWantedIsNoStall_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("paused") << 0;
        QTest::newRow("stopped") << 1;
        QTest::newRow("ended") << 2;
        QTest::newRow("failed") << 3;
        // libVLC's clock stands short of the length at the end of a film with discontinuities.
        QTest::newRow("ended short of its length, its last segment served") << 4;
    }
    void nothingWantedIsNoStall() {
        QFETCH(int, how);
        Watched w;
        w.player->reportPosition(1s, 10s);
        w.pass(5000);
        switch (how) {
            case 0:
                w.player->pause();
                break;
            case 1:
                w.player->stop();
                break;
            case 2:
                w.player->reportPosition(9500ms, 10s);
                w.player->reportEnded();
                break;
            case 3:
                w.player->reportError();
                break;
            case 4:
                w.player->reportPosition(3600ms, 10s);
                w.player->reportEnded(true);
                break;
        }
        w.pass(120000);
        QCOMPARE(w.stalls, 0);
    }

    // libVLC ends a medium at a segment that failed as if it were its end: an end well short of
    // the known length still wants playback, and stalls.
    void anEndShortOfTheLengthIsAStall() {
        Watched w;
        w.player->reportPosition(3600ms, 10s);
        w.player->reportEnded();
        QVERIFY(w.player->progress().wanted);
        w.pass(PlaybackWatchdog::kStallMs + 2 * PlaybackWatchdog::kLookMs);
        QCOMPARE(w.stalls, 1);
    }

    // The same end after the endpoint gave up on a segment (libVLC was handed its error) is
    // that failure: the notice comes at the end, not a stall's wait later. Its end served, it is
    // the medium's own, and any end leaves the page as it is.
    void anEndAfterASegmentGivenUpFailsAtOnce_data() {
        QTest::addColumn<bool>("served");
        QTest::newRow("its end never served") << false;
        QTest::newRow("its end served") << true;
    }
    void anEndAfterASegmentGivenUpFailsAtOnce() {
        QFETCH(bool, served);
        Watched w;
        int errors = 0;
        QObject::connect(w.player.get(), &media::MediaPlayer::errorOccurred, [&] { ++errors; });
        w.player->reportPosition(3600ms, 10s);
        w.paint(true);
        w.player->reportEnded(served, true);
        QCOMPARE(errors, served ? 0 : 1);
        QVERIFY(!w.player->progress().wanted);
        w.pass(120000);
        QCOMPARE(w.stalls, 0);
        QCOMPARE(errors, served ? 0 : 1);
    }

    // The watch goes before its player, and a player disposed of wants nothing.
    void theWatchEndsWithItsOwner() {
        Watched w;
        w.pass(5000);
        w.player->dispose();
        w.pass(60000);
        QCOMPARE(w.stalls, 0);
        Watched gone;
        gone.watchdog.reset();
        gone.pass(60000);
        QCOMPARE(gone.stalls, 0);
    }
};

QTEST_GUILESS_MAIN(PlaybackWatchdogTest)
#include "test_playback_watchdog.moc"
