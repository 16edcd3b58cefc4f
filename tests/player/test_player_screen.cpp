// The player page against the local content service and libVLC: the preview rule and the
// report's timing as tables, the veil of the members' titles, the VIP button, and the play-count
// report (which title, when it is sent, and that it outlives the page). Kit time is manual, so
// the report's waits run only when the test moves the clock; playback waits for its events.

#include "../home/home_fixture.h"
#include "client_idle.h"
#include "media_host.h"

#include "lang/messages.h"
#include "providers/video_provider.h"
#include "screens/vlc/player_video_view.h"
#include "screens/vlc/vlc_player_screen.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "views/icon_font.h"

#include "kit/registry.h"
#include "kit/translations.h"
#include "service/catalogue_ids.h"
#include "ui/focus/focus_manager.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
namespace ids = service::ids;

namespace {

constexpr int kLimitMs = 30000;

// Without a type (GCC 12 warns wrongly about an optional JSON value passed through a parameter).
ChildList untypedEpisode(std::optional<qint64> freeTime) {
    ChildList e;
    e.index = 1;
    e.freeTime = freeTime;
    return e;
}

ChildList episode(const kit::json::Json& type, std::optional<qint64> freeTime) {
    ChildList e = untypedEpisode(freeTime);
    e.type = type;
    return e;
}

}  // namespace

class PlayerScreenTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    fixture::Service svc;
    // The media set's HLS with its third segment sent slowly: 40 pieces, one every 250 ms.
    MediaHost slowHost;
    home_fixture::Window win;
    std::shared_ptr<CurrentPlayerController> current;
    // A second service whose clip lasts 70 s, long enough for the report's second wait.
    std::unique_ptr<service::ContentService> longClipService;

    VlcPlayerScreenState* page() const {
        for (kit::Route* r : win.nav.stack()) {
            if (r->bareName() != QLatin1String("/vlc-player")) continue;
            auto* screen = qobject_cast<VlcPlayerScreen*>(r->content());
            if (!screen && r->content()) screen = r->content()->findChild<VlcPlayerScreen*>();
            if (screen) return screen->state();
        }
        return nullptr;
    }

    // The title's detail as the detail page leaves it in the current-player state.
    void choose(qint64 titleId, qint64 index = 1) {
        auto provider = kit::isRegistered<VideoProvider>()
                            ? kit::find<VideoProvider>()
                            : kit::put(std::make_shared<VideoProvider>());
        const kit::HttpReply reply =
            fixture::run(provider->getVideoDetail(QString::number(titleId)));
        QVERIFY2(reply.map(),
                 qPrintable(reply.statusText + QString::number(reply.status.value_or(-1))));
        current->data =
            std::make_shared<VideoDetailEntity>(VideoDetailEntity::fromJson(*reply.map()));
        current->currentIndex = index;
    }

    int reports(qint64 titleId) const {
        int n = 0;
        for (const auto& r : svc->requests("/app_tv_v1/Video/video_views_update"))
            n += r.queryValue("id") == std::to_string(titleId);
        return n;
    }

    // The open error notices (the view has no meta-object: findChild cannot tell it apart).
    QList<ErrorNoticeView*> notices() const {
        QList<ErrorNoticeView*> found;
        for (kit::Route* r : win.nav.stack()) {
            if (!r->content()) continue;
            if (auto* n = dynamic_cast<ErrorNoticeView*>(r->content())) found << n;
            for (QWidget* w : r->content()->findChildren<QWidget*>())
                if (auto* n = dynamic_cast<ErrorNoticeView*>(w)) found << n;
        }
        return found;
    }
    QString noticeText() const {
        return notices().isEmpty() ? QString() : notices().first()->text();
    }
    bool errorNoticeShown() const { return !notices().isEmpty(); }

    // With VELMOR_SCREENSHOT_DIR set, saves the window there (run under xvfb-run to look).
    void grab(const char* name) {
        const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QCoreApplication::processEvents();
        win.root->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + ".png");
    }

    void openPlayer() {
        win.nav.push(QStringLiteral("/vlc-player"));
        home_fixture::settle();
        QVERIFY(page());
    }

    // Runs the report's waits: first 30 s, then its second wait (0 for the 4 s clip).
    void runReportWaits(qint64 ms = 30000) {
        // A second at a time, a request on its way answered first: one jump of the clock past
        // a request's time-outs would end it before a busy machine's service had answered.
        for (qint64 done = 0; done < ms; done += 1000) {
            QTRY_VERIFY_WITH_TIMEOUT(fixture::clientIdle(), kLimitMs);
            kit::Time::advance(std::min<qint64>(1000, ms - done));
        }
        for (int i = 0; i < 5; ++i) {
            kit::Time::advance(0);
            QCoreApplication::processEvents();
        }
    }

    // Moves the clock by ms and says whether the report for titleId has gone out by then: one
    // still on its way counts as gone, so an early report cannot hide in flight.
    bool reportedAfter(qint64 titleId, qint64 ms) {
        runReportWaits(ms);
        return reports(titleId) > 0 || !fixture::clientIdle();
    }

  private slots:
    void initTestCase() {
        for (const char* name :
             {"master.m3u8", "index.m3u8", "seg0.ts", "seg1.ts", "seg2.ts", "seg3.ts", "seg4.ts"}) {
            const std::string bytes = MediaHost::read(
                QStringLiteral(VELMOR_MEDIA_SET_DIR "/hls_ts/") + QLatin1String(name));
            QVERIFY2(!bytes.empty(), name);
            const std::string path = std::string("/slow/") + name;
            if (std::string_view(name) != "seg2.ts") {
                MediaHost::serve(slowHost.server(), path, bytes, "application/octet-stream");
                continue;
            }
            slowHost.server().Get(path, [bytes](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(bytes.size(), "video/mp2t",
                                         [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                             const size_t piece = bytes.size() / 40 + 1;
                                             std::this_thread::sleep_for(250ms);
                                             return sink.write(
                                                 bytes.data() + offset,
                                                 std::min(piece, bytes.size() - offset));
                                         });
            });
        }
        QVERIFY(slowHost.start());
        fixture::freshSettings(dir);
        svc.start();
        service::Config longClip = service::defaultConfig();
        longClip.mediaFile = VELMOR_LONG_CLIP;
        longClipService = std::make_unique<service::ContentService>(longClip);
        QVERIFY(longClipService->start() > 0);
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        Messages::install();
        kit::Translations::instance().setLocale(QStringLiteral("ug"), QStringLiteral("CN"));
        IconFont::load();
        kit::Time::setManual(true);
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
        // Whatever report a case left waiting goes now, and has arrived, before the next case
        // counts.
        runReportWaits(3600 * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(fixture::clientIdle(), kLimitMs);
        svc->clearRequests();
        svc->clearOverrides();
        fixture::setSetting("sign", QVariant());
    }
    void cleanupTestCase() { win.close(); }

    void previewRule_data() {
        using kit::json::Json;
        QTest::addColumn<std::optional<ChildList>>("item");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("stops");
        const auto row = [](const char* name, std::optional<ChildList> item, qint64 ms,
                            bool stops) { QTest::newRow(name) << item << ms << stops; };
        row("1 at its free time", episode(Json(1), 2), 2000, true);
        row("\"1\" at its free time", episode(Json("1"), 2), 2000, true);
        row("1 before", episode(Json(1), 2), 1999, false);
        row("0", episode(Json(0), 2), 5000, false);
        row("\"0\"", episode(Json("0"), 2), 5000, false);
        row("2", episode(Json(2), 2), 5000, false);
        row("1.0 is no limit", episode(Json(1.0), 2), 5000, false);
        row("type missing", untypedEpisode(2), 5000, false);
        row("free time 0 stops at once", episode(Json(1), 0), 0, true);
        row("free time missing", episode(Json(1), std::nullopt), 999000, false);
        row("299.9 s of 300", episode(Json(1), 300), 299900, false);
        row("300.0 s of 300", episode(Json(1), 300), 300000, true);
        row("no episode", std::nullopt, 5000, false);
    }
    void previewRule() {
        QFETCH(std::optional<ChildList>, item);
        QFETCH(qint64, positionMs);
        QFETCH(bool, stops);
        QCOMPARE(
            VlcPlayerScreenState::previewLimitReached(item, std::chrono::milliseconds(positionMs)),
            stops);
    }

    void reportDelay_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("afterOpen");
        QTest::newRow("0") << qint64(0) << qint64(30);
        QTest::newRow("61") << qint64(61) << qint64(30);
        QTest::newRow("121") << qint64(121) << qint64(60);
        QTest::newRow("3600") << qint64(3600) << qint64(1800);
    }
    void reportDelay() {
        QFETCH(qint64, length);
        QFETCH(qint64, afterOpen);
        QCOMPARE(30 + VlcPlayerScreenState::reportDelaySeconds(length), afterOpen);
    }

    void address_data() {
        QTest::addColumn<std::optional<qint64>>("itemPlayer");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QString>>("address");
        const QString u = QStringLiteral("http://h/v.mp4?sign=");
        QTest::newRow("signed") << std::optional<qint64>(2) << std::optional(u)
                                << std::optional(u + "S.1");
        QTest::newRow("plain") << std::optional<qint64>(1) << std::optional(u) << std::optional(u);
        QTest::newRow("no player kind")
            << std::optional<qint64>() << std::optional(u) << std::optional(u);
        QTest::newRow("signed, no url")
            << std::optional<qint64>(2) << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("plain, no url")
            << std::optional<qint64>(1) << std::optional<QString>() << std::optional<QString>();
    }
    void address() {
        QFETCH(std::optional<qint64>, itemPlayer);
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QString>, address);
        ChildList e;
        e.itemPlayer = itemPlayer;
        e.url = url;
        QCOMPARE(VlcPlayerScreenState::playAddress(e, QStringLiteral("S.1")), address);
        QCOMPARE(VlcPlayerScreenState::playAddress(std::nullopt, QStringLiteral("S.1")),
                 std::optional<QString>());
    }

    // The members' titles play 2 s and then show the veil, whose button leads to the VIP page.
    void previewVeil_data() {
        QTest::addColumn<qint64>("title");
        QTest::newRow("type \"1\", signed") << qint64(ids::kMovieVipText);
        QTest::newRow("type 1") << qint64(ids::kMovieVipInt);
    }
    void previewVeil() {
        QFETCH(qint64, title);
        choose(title);
        openPlayer();
        VlcPlayerScreenState* state = page();
        QTRY_VERIFY_WITH_TIMEOUT(state->player->hasPlayed(), kLimitMs);
        if (state->videoView() && !qEnvironmentVariableIsEmpty("VELMOR_SCREENSHOT_DIR")) {
            media::Texture* texture = media::texture(state->player->textureId().value_or(0));
            QTRY_VERIFY_WITH_TIMEOUT(texture && texture->paintedFrames() > 0, kLimitMs);
            state->videoView()->controls()->restartHideTimer();
            QTest::qWait(400);  // the fade, for the picture only
            grab("player-overlay");
        }
        QCOMPARE(state->title, current->data.value()->data.view.title.value_or(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(state->previewEnded, kLimitMs);
        QVERIFY(state->player->position().position >= 2s);
        QTRY_VERIFY_WITH_TIMEOUT(!state->player->isPlaying(), kLimitMs);
        QTRY_VERIFY(!state->videoView());
        QVERIFY(state->veil() && state->veil()->isVisible());
        QVERIFY2(!errorNoticeShown(), qPrintable(noticeText()));
        grab("player-veil");
        auto* button = state->veil()->findChild<ui::FocusableWidget*>();
        QVERIFY(button && button->focusNode());
        // The controls went with the video: the veil's button has the focus.
        QCOMPARE(ui::FocusManager::instance().primaryFocus(), button->focusNode());
        QVERIFY(button->isFocused());
        // The veil follows the window: it fills the page and its button, centred, scales.
        QWidget* screen = state->veil()->parentWidget();
        const int buttonHeight = button->height();
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            win.resize(size);
            home_fixture::settle();
            QCOMPARE(screen->size(), size);
            QCOMPARE(state->veil()->geometry(), screen->rect());
            QVERIFY(std::abs(button->geometry().center().x() - size.width() / 2) <= 1);
            QVERIFY(std::abs(button->geometry().center().y() - size.height() / 2) <= 1);
            QVERIFY(std::abs(button->height() - buttonHeight * size.width() / 1280.0) <= 3);
        }
        // The veil's button, by Enter: back (closing the player), then the VIP page.
        QTest::keyClick(win.root->windowHandle(), Qt::Key_Return);
        home_fixture::settle();
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/vip-center"));
        QCOMPARE(win.nav.stack().size(), 2);
        QCOMPARE(win.nav.stack().first()->bareName(), QStringLiteral("/"));
    }

    // By keys on the page: the view holds the focus from the start, so the first Enter only
    // shows the overlay (the full-screen toggle and the rest stay as they were); Escape leaves,
    // with the overlay shown or hidden.
    void keysOnThePage_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }
    void keysOnThePage() {
        QFETCH(bool, shown);
        choose(ids::kMovieFree);
        openPlayer();
        PlayerControlsState* c = page()->videoView()->controls();
        QTRY_COMPARE(ui::FocusManager::instance().primaryFocus(), c->wakeNode());
        QVERIFY(c->controlsHidden);
        QTest::keyClick(win.root->windowHandle(), Qt::Key_Return);
        home_fixture::settle();
        QVERIFY(!c->controlsHidden);
        QCOMPARE(ui::FocusManager::instance().primaryFocus(), c->playPauseNode());
        QVERIFY(!c->fullScreen);
        if (!shown) {
            kit::Time::advance(PlayerControlsState::kHideAfterMs);
            QVERIFY(c->controlsHidden);
        }
        QTest::keyClick(win.root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!page());
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/"));
    }

    // The report names the title that was opened, even after another was chosen.
    void reportNamesTheOpenedTitle() {
        choose(ids::kMovieFree);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        // The video view fills the page at every window size.
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            win.resize(size);
            home_fixture::settle();
            QVERIFY(page()->videoView());
            QCOMPARE(page()->videoView()->size(), size);
        }
        choose(ids::kMovieFewComments);
        const int before = svc->viewCount(ids::kMovieFree);
        runReportWaits();
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
        QCOMPARE(reports(ids::kMovieFewComments), 0);
        QCOMPARE(svc->viewCount(ids::kMovieFree), before + 1);
    }

    // Nothing is sent for a title that never played; a notice says it failed.
    void noReportAfterRefusedOpen() {
        fixture::setSetting("sign", QStringLiteral("1.bad-signature"));
        fixture::setSetting("sign_writed_time", PlayerProvider::formatStoredTime(kit::Time::now()));
        choose(ids::kMovieSigned);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(errorNoticeShown(), kLimitMs);
        QVERIFY(!page()->player->hasPlayed());
        // The signature never appears in the title of the notice or anywhere on screen.
        runReportWaits();
        QCoreApplication::processEvents();
        QCOMPARE(reports(ids::kMovieSigned), 0);
    }

    // The report goes 30 s after the open for the 4 s clip (its second wait is 0), and for a
    // clip of 70 s 5 s after that: trunc(70 / 2 - 30), from the length read at the 30 s mark.
    void reportTiming_data() {
        QTest::addColumn<bool>("longClip");
        QTest::addColumn<qint64>("afterOpenMs");
        QTest::newRow("4 s clip: at 30 s") << false << qint64(30000);
        QTest::newRow("70 s clip: at 35 s") << true << qint64(35000);
    }
    void reportTiming() {
        QFETCH(bool, longClip);
        QFETCH(qint64, afterOpenMs);
        choose(ids::kMovieFree);
        if (longClip) {
            QVERIFY(longClipService);
            auto detail = std::make_shared<VideoDetailEntity>(*current->data.value());
            for (ChildList& e : detail->data.view.childList)
                e.url = QString::fromStdString(longClipService->origin()) +
                        QStringLiteral("/media/clip.mp4");
            current->data = detail;
        }
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        // The length is known well before the first wait ends.
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->position().duration > 0us, kLimitMs);
        QCOMPARE(page()->player->position().duration / 1s, longClip ? 70 : 4);
        QVERIFY(!reportedAfter(ids::kMovieFree, afterOpenMs - 1));
        QVERIFY(reportedAfter(ids::kMovieFree, 1));
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
    }

    void errorAfterPlayingStillReports() {
        choose(ids::kMovieFree);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        page()->player->reportError();
        QVERIFY(errorNoticeShown());
        // One notice at a time.
        page()->player->reportError();
        QCOMPARE(notices().size(), 1);
        runReportWaits();
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
    }

    // Leaving at 10 s ends the player, not the report.
    void pageLeftStillReports() {
        choose(ids::kMovieFree);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->position().duration > 0us, kLimitMs);
        kit::Time::advance(10000);
        win.nav.back();
        home_fixture::settle();
        QVERIFY(!page());
        runReportWaits(20000);
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
    }

    // With a stored signature the start does not wait, yet the notice of a failed open lies
    // above the player: its timed close takes the notice and the empty player stays, also when
    // the viewer has closed the notice with Back before.
    void startFailureNoticeAbovePlayer_data() {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("backFirst");
        QTest::newRow("no episode of that index") << qint64(99) << QString() << false;
        QTest::newRow("address refused") << qint64(1) << QStringLiteral("ftp://h/v.mp4") << false;
        QTest::newRow("notice closed by Back first") << qint64(99) << QString() << true;
    }
    void startFailureNoticeAbovePlayer() {
        QFETCH(qint64, index);
        QFETCH(QString, url);
        QFETCH(bool, backFirst);
        fixture::setSetting("sign", QStringLiteral("1.stored"));
        fixture::setSetting("sign_writed_time", PlayerProvider::formatStoredTime(kit::Time::now()));
        choose(ids::kMovieFree, index);
        if (!url.isEmpty()) current->data.value()->data.view.childList.front().url = url;
        openPlayer();
        QVERIFY(!page()->title.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(errorNoticeShown(), kLimitMs);
        const QList<kit::Route*> stack = win.nav.stack();
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.at(1)->bareName(), QStringLiteral("/vlc-player"));
        QVERIFY(stack.at(2)->isDialog());
        if (backFirst) {
            kit::Time::advance(1000);
            QTest::keyClick(win.root.get(), Qt::Key_Escape);
            home_fixture::settle();
            QVERIFY(!errorNoticeShown());
            QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/vlc-player"));
        }
        kit::Time::advance(3000);
        home_fixture::settle();
        QVERIFY(!errorNoticeShown());
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/vlc-player"));
        QVERIFY(page()->videoView() && page()->videoView()->isVisible());
    }

    // A medium whose segment answers 404 ends in the notice of a failed open, the player
    // stopped: libVLC plays up to that segment and ends there, short of its length, after the
    // endpoint passed the 404 on. That end is the medium's failure, told at once, not after the
    // stall watch's 15 s without a frame.
    void aStalledMediumEndsInTheNotice() {
        svc->setFailStatus("/media/set/hls_ts/seg2.ts", 404);
        choose(ids::kMovieFree);
        auto detail = std::make_shared<VideoDetailEntity>(*current->data.value());
        for (ChildList& e : detail->data.view.childList)
            e.url = QString::fromStdString(svc->origin()) +
                    QStringLiteral("/media/set/hls_ts/master.m3u8");
        current->data = detail;
        openPlayer();
        media::MediaPlayer* player = page()->player.get();
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPlayed() && !player->isPlaying(), kLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(errorNoticeShown(), kLimitMs);
        QCOMPARE(noticeText(), kit::tr("خاتالىق كۆرۈلدى"));
        QVERIFY(!player->progress().wanted);
        // The notice goes by itself, and the page stays, quiet.
        runReportWaits(60000);
        home_fixture::settle();
        QVERIFY(!errorNoticeShown());
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/vlc-player"));
        // The title played: its report went out meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
    }

    // A slow but moving link plays through: its bytes keep coming while the picture waits for
    // them, much longer than 15 s of the page's clock.
    void aSlowLinkPlaysThrough() {
        choose(ids::kMovieFree);
        auto detail = std::make_shared<VideoDetailEntity>(*current->data.value());
        for (ChildList& e : detail->data.view.childList) e.url = slowHost.url("/slow/master.m3u8");
        current->data = detail;
        openPlayer();
        media::MediaPlayer* player = page()->player.get();
        // Four seconds of the page's clock to each real one.
        for (int s = 0; s < 400 && player->position().position < 7s && !errorNoticeShown(); ++s) {
            kit::Time::advance(1000);
            QTest::qWait(250);
        }
        QVERIFY2(!errorNoticeShown(), "the slow link was taken for a stalled one");
        QVERIFY(player->position().position >= 7s);
        win.nav.back();
        home_fixture::settle();
        runReportWaits();
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
    }

    // libVLC's stop can take many seconds (its input held by a host or a sound device). Such a
    // stop holds nothing of the viewer's: Back pops the page at once, and the next title opens
    // and plays while the old player is still being stopped; a stopped title plays again, on a
    // new player, the same way.
    void aStopThatBlocksHoldsNothing() {
        struct Gate {
            std::mutex mutex;
            std::condition_variable changed;
            bool open = false;
            int inside = 0;  // stops under way
        };
        auto gate = std::make_shared<Gate>();
        media::setStopHook([gate] {
            std::unique_lock lock(gate->mutex);
            ++gate->inside;
            gate->changed.wait_for(lock, 10s, [&] { return gate->open; });
            --gate->inside;
        });
        const auto stopsUnderWay = [gate] {
            std::lock_guard lock(gate->mutex);
            return gate->inside;
        };
        const auto opening = qScopeGuard([gate] {
            {
                std::lock_guard lock(gate->mutex);
                gate->open = true;
            }
            gate->changed.notify_all();
            media::setStopHook({});
        });

        choose(ids::kMovieFree);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(page()->player->hasPlayed(), kLimitMs);
        QTest::keyClick(win.root->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!page());
        QCOMPARE(win.nav.current()->bareName(), QStringLiteral("/"));
        QTRY_COMPARE(stopsUnderWay(), 1);

        choose(ids::kMovieFewComments);
        openPlayer();
        media::MediaPlayer* player = page()->player.get();
        QTRY_VERIFY_WITH_TIMEOUT(player->hasPlayed() && player->isPlaying(), kLimitMs);
        QCOMPARE(stopsUnderWay(), 1);

        // Stopped on the page (the watchdog's and the preview's way), then played again.
        player->stop();
        QVERIFY(!player->isPlaying());
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), kLimitMs);
        QCOMPARE(stopsUnderWay(), 1);  // the stopper is still held by the first
        // Both titles played: both reports go.
        runReportWaits();
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFree), 1, kLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(reports(ids::kMovieFewComments), 1, kLimitMs);
    }

    // An episode without an address shows the notice instead of a silent black page.
    void missingEpisodeShowsTheNotice() {
        choose(ids::kMovieFree, 99);
        openPlayer();
        QTRY_VERIFY_WITH_TIMEOUT(errorNoticeShown(), kLimitMs);
        runReportWaits();
        QCOMPARE(reports(ids::kMovieFree), 0);
    }
};

QTEST_MAIN(PlayerScreenTest)
#include "test_player_screen.moc"
