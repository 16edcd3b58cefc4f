// The player page with every form of the media set the build makes, served by the local content
// service with Range: each plays (a frame painted, or for audio its time moving), seeks forward
// and back by taps on the seek bar and back by the remote's keys, and Back leaves with no notice.
// It runs offscreen, and as it stands on a real display too. Waits are for events, with a
// generous limit; nothing here sleeps.

#include "../home/home_fixture.h"

#include "lang/messages.h"
#include "providers/video_provider.h"
#include "screens/vlc/playback_watchdog.h"
#include "screens/vlc/player_video_view.h"
#include "screens/vlc/vlc_player_screen.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "views/icon_font.h"

#include "kit/registry.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "service/catalogue_ids.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {
constexpr int kLimitMs = 30000;
}  // namespace

class MediaSetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;
    home_fixture::Window win;
    std::shared_ptr<CurrentPlayerController> current;

    VlcPlayerScreenState* page() const {
        for (kit::Route* r : win.nav.stack()) {
            if (r->bareName() != QLatin1String("/vlc-player")) continue;
            auto* screen = qobject_cast<VlcPlayerScreen*>(r->content());
            if (!screen && r->content()) screen = r->content()->findChild<VlcPlayerScreen*>();
            if (screen) return screen->state();
        }
        return nullptr;
    }

    bool noticeShown() const {
        for (kit::Route* r : win.nav.stack()) {
            if (!r->content()) continue;
            if (dynamic_cast<ErrorNoticeView*>(r->content())) return true;
            for (QWidget* w : r->content()->findChildren<QWidget*>())
                if (dynamic_cast<ErrorNoticeView*>(w)) return true;
        }
        return false;
    }

    // The free title, its episode pointing at one file of the media set.
    void choose(const QString& file) {
        auto provider = kit::isRegistered<VideoProvider>()
                            ? kit::find<VideoProvider>()
                            : kit::put(std::make_shared<VideoProvider>());
        const kit::HttpReply reply =
            fixture::run(provider->getVideoDetail(QString::number(service::ids::kMovieFree)));
        QVERIFY(reply.map());
        auto detail =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        for (ChildList& e : detail->data.view.childList)
            e.url = fixture::q(svc->origin()) + QStringLiteral("/media/set/") + file;
        current->data = detail;
        current->currentIndex = 1;
    }

    // A tap on the seek bar at a fraction of its length, as a viewer's mouse makes it: the
    // pointer first moves over the picture, which shows the overlay. The moves go through the
    // window, as the display's own do: on a real display a widget's move warps the pointer, and
    // the display's one coalesced motion to where the last row left the pointer moves nothing.
    static bool tapSeekBar(PlayerControlsState* controls, double fraction) {
        ui::SeekBar* bar = controls->seekBar();
        QWindow* window = controls->window()->windowHandle();
        const auto moveTo = [&](QPoint at) {
            QTest::mouseMove(window, window->mapFromGlobal(controls->mapToGlobal(at)));
        };
        const QPoint centre = controls->rect().center();
        moveTo(centre - QPoint(40, 40));
        moveTo(centre);
        home_fixture::settle();
        if (!QTest::qWaitFor([&] { return bar->isVisible() && !controls->controlsHidden; },
                             kLimitMs))
            return false;
        const QRectF track = bar->barRect();
        const QPoint at(int(track.left() + track.width() * fraction), int(track.center().y()));
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        return true;
    }

  private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(QStringLiteral(VELMOR_MEDIA_SET_DIR "/dash/manifest.mpd")),
                 "the build makes the media set");
        fixture::freshSettings(dir);
        svc.start();
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        // The page's own timers (the controls' hiding) run only when the test moves the clock;
        // the media play in real time.
        kit::Time::setManual(true);
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        IconFont::load();
        current = kit::put(std::make_shared<CurrentPlayerController>());
        kit::put(std::make_shared<PlayerProvider>());
        win.open(
            {home_fixture::blank("/"),
             kit::RouteDef{QStringLiteral("/vlc-player"), [] { return new VlcPlayerScreen; }, {}},
             home_fixture::blank("/vip-center")});
        win.nav.start(QStringLiteral("/"));
        home_fixture::settle();
    }
    void cleanup() {
        win.nav.clearAndPush(QStringLiteral("/"));
        home_fixture::settle();
    }
    void cleanupTestCase() { win.close(); }

    void playsSeeksAndLeaves_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("video");
        QTest::newRow("MP4, index first") << QStringLiteral("mp4_faststart.mp4") << true;
        QTest::newRow("MP4, index at the end") << QStringLiteral("mp4_tail.mp4") << true;
        QTest::newRow("HEVC in MKV") << QStringLiteral("hevc.mkv") << true;
        QTest::newRow("VP9 in WebM") << QStringLiteral("vp9.webm") << true;
        QTest::newRow("MP3") << QStringLiteral("audio.mp3") << false;
        QTest::newRow("HLS master, TS segments") << QStringLiteral("hls_ts/master.m3u8") << true;
        QTest::newRow("HLS, fMP4 segments") << QStringLiteral("hls_fmp4/index.m3u8") << true;
        QTest::newRow("DASH, audio and video apart") << QStringLiteral("dash/manifest.mpd") << true;
    }
    void playsSeeksAndLeaves() {
        QFETCH(QString, file);
        QFETCH(bool, video);
        choose(file);
        win.nav.push(QStringLiteral("/vlc-player"));
        home_fixture::settle();
        VlcPlayerScreenState* state = page();
        QVERIFY(state);
        media::MediaPlayer* player = state->player.get();
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPlayed() || noticeShown(), kLimitMs);
        QVERIFY2(!noticeShown(), "the medium failed");
        if (video) {
            QTRY_VERIFY_WITH_TIMEOUT(player->textureId().has_value(), kLimitMs);
            media::Texture* texture = media::texture(*player->textureId());
            QVERIFY(texture);
            QTRY_VERIFY_WITH_TIMEOUT(texture->paintedFrames() > 0, kLimitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(player->position().duration >= 9s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position > 0us, kLimitMs);

        PlayerControlsState* controls =
            state->videoView() ? state->videoView()->controls() : nullptr;
        QVERIFY(controls);
        QVERIFY(tapSeekBar(controls, 0.7));
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position >= 6500ms, kLimitMs);
        QVERIFY(tapSeekBar(controls, 0.1));
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position < 4s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position >= 900ms, kLimitMs);
        QVERIFY(!noticeShown());

        // By keys, as a remote works the page: once the controls hid, the first key shows them
        // with play/pause focused, Up reaches the seek bar and Left seeks 10 s back, to the
        // start. The medium never gets near its end meanwhile: the start is the seek's.
        QVERIFY(tapSeekBar(controls, 0.7));
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position >= 6500ms, kLimitMs);
        kit::Time::advance(PlayerControlsState::kHideAfterMs);
        QVERIFY(controls->controlsHidden);
        std::chrono::microseconds furthest{0};
        const QMetaObject::Connection watch =
            connect(player, &media::MediaPlayer::positionChanged, this,
                    [&](media::PositionState p) { furthest = std::max(furthest, p.position); });
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left}) {
            QTest::keyClick(win.window->windowHandle(), k);
            home_fixture::settle();
            QVERIFY(!controls->controlsHidden);
        }
        QVERIFY(controls->seekBar()->isFocused());
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position < 4s, kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->position().position >= 500ms, kLimitMs);
        disconnect(watch);
        QVERIFY(furthest < 9s);
        QVERIFY(!noticeShown());

        win.nav.back();
        home_fixture::settle();
        QVERIFY(!page());
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/"));
        QVERIFY(!noticeShown());
    }

    // Films joined from parts whose clocks each start again (an advert and two parts with
    // discontinuities between them, Periods) play through every part to their end, as bare
    // libVLC plays them, though libVLC's clock ends far short of their length: the end is the
    // film's own, the page stays with no notice, however long the viewer stays on it.
    void stitchedFilmsPlayToTheirEnd_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seconds");
        QTest::newRow("HLS, an advert and two parts")
            << QStringLiteral("stitched/discontinuities.m3u8") << 16;
        QTest::newRow("DASH, three Periods") << QStringLiteral("stitched/periods.mpd") << 16;
        // More bytes after its first part than may be served ahead of the play.
        QTest::newRow("HLS at 48 Mbit/s, four parts")
            << QStringLiteral("stitched-fast/discontinuities.m3u8") << 32;
    }
    void stitchedFilmsPlayToTheirEnd() {
        QFETCH(QString, file);
        QFETCH(int, seconds);
        choose(file);
        win.nav.push(QStringLiteral("/vlc-player"));
        home_fixture::settle();
        VlcPlayerScreenState* state = page();
        QVERIFY(state);
        media::MediaPlayer* player = state->player.get();
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPlayed() || noticeShown(), kLimitMs);
        QVERIFY2(!noticeShown(), "the medium failed");
        QTRY_VERIFY_WITH_TIMEOUT(player->textureId().has_value(), kLimitMs);
        media::Texture* texture = media::texture(*player->textureId());
        QVERIFY(texture);
        QTRY_VERIFY_WITH_TIMEOUT(player->position().duration >= std::chrono::seconds(seconds - 1),
                                 kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying() || noticeShown(), 4 * kLimitMs);
        QVERIFY2(!noticeShown(), "the film stopped before its end");
        // Shown through every part: at 10 frames a second or more, three quarters of its length.
        QVERIFY2(texture->shownFrames() >= quint64(seconds * 10 * 3 / 4),
                 qPrintable(QString::number(texture->shownFrames())));
        QVERIFY(!player->progress().wanted);
        kit::Time::advance(PlaybackWatchdog::kStallMs + 2 * PlaybackWatchdog::kLookMs);
        home_fixture::settle();
        QVERIFY(!noticeShown());
        QVERIFY(page());
    }
};

QTEST_MAIN(MediaSetTest)
#include "test_media_set.moc"
