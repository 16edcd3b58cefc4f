/*
 * Drives the navigation helpers against the program's own route table and reads the result off the
 * navigator's stack: which page an action opens, how many pages of a kind may pile up, and when
 * the category filters are preset. Two further tests need no navigation and check the choice of
 * resume position and the lookup of the current episode. The last one saves a history row, starts
 * a Play and counts disk syncs per thread. All tests share one navigator, registry and settings
 * directory, so each has to leave the stack, the clock, the filters and the routes as the next
 * expects them.
 */
#include "../providers/provider_fixture.h"

#include "db/app_db.h"
#include "db/video.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/player_provider.h"
#include "routes.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "sync_watch.h"
#include "tools/current_player_controller.h"
#include "tools/history_tool.h"
#include "tools/nav_utils.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

namespace {
// Lists the pages from the bottom up, each name with its query, such as "/star-show?id=12&tag=12",
// so a comparison checks the parameters as well as the page.
QStringList stackNames() {
    QStringList out;
    for (kit::Route* r : kit::Navigator::instance().stack()) out << r->name();
    return out;
}
// Builds on the placeholder, which has no episodes, so the result has exactly one. The type is
// passed as raw JSON because the tests need it both as text and as a number.
VideoDetailEntity detailWithEpisode(qint64 index, kit::json::Json type) {
    VideoDetailEntity d = CurrentPlayerController::placeholderDetail();
    ChildList episode;
    episode.index = index;
    episode.type = type;
    d.data.view.childList.push_back(episode);
    return d;
}
Video row(std::optional<int64_t> duration, std::optional<int64_t> lastIndex) {
    Video v;
    v.duration = duration;
    v.lastIndex = lastIndex;
    return v;
}
}  // namespace

class NavHelpersTest : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    QTemporaryDir dir;
    fixture::Service svc;

  private slots:
    // The thread is marked first, so that later syncs can be told apart by thread. The host, the
    // routes and the observer are all in place before start() opens the first page.
    void initTestCase() {
        test_support::sync_watch::markUiThread();
        fixture::freshSettings(dir);
        svc.start();
        kit::Registry::instance().reset();
        auto observer = navicateObserver();
        kit::put(observer);
        host = new QWidget;
        host->resize(960, 540);
        auto& nav = kit::Navigator::instance();
        nav.setHost(host);
        nav.setRoutes(buildRoutes());
        nav.addObserver(observer.get());
        nav.start("/");
        kit::put(std::make_shared<AllCategoryProvider>());
        kit::put(std::make_shared<AllCategoryScreenController>());
    }
    // Runs after every test, failed ones included: a clock left on manual would stop timers in the
    // next test, and the stack comparisons count on "/" alone at the bottom.
    void cleanup() {
        kit::Time::setManual(false);
        kit::Navigator::instance().clearAndPush("/");
    }

    void actionTypes_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("star") << "startmp"
                              << "12" << QStringList{"/", "/star-show?id=12&tag=12"};
        QTest::newRow("album") << "specialtmp"
                               << "12" << QStringList{"/", "/album-show?id=12"};
        // An action that is neither of the two above opens the video detail page.
        QTest::newRow("other") << "tvplay"
                               << "12" << QStringList{"/", "/video-detail?id=12&tag=12"};
        // The id must be a whole number from end to end: "12a" is not read as 12, and the stack
        // stays as it was.
        QTest::newRow("not an integer") << "startmp"
                                        << "12a" << QStringList{"/"};
        QTest::newRow("empty id") << "tvplay"
                                  << "" << QStringList{"/"};
    }
    void actionTypes() {
        QFETCH(QString, action);
        QFETCH(QString, id);
        QFETCH(QStringList, stack);
        goToPageByActionType(action, id);
        QCOMPARE(stackNames(), stack);
    }

    // The limit works by dropping the oldest page. Opening 1, 2, 3 leaves 2, 3; opening 2 again
    // leaves 3, 2, so it ends on top and is there once.
    void atMostTwoDetailPages() {
        openMovieDetailPage(1);
        openMovieDetailPage(2);
        openMovieDetailPage(3);
        QCOMPARE(stackNames(),
                 (QStringList{"/", "/video-detail?id=2&tag=2", "/video-detail?id=3&tag=3"}));
        openMovieDetailPage(2);
        QCOMPARE(stackNames(),
                 (QStringList{"/", "/video-detail?id=3&tag=3", "/video-detail?id=2&tag=2"}));
        openStarShowPage(7);
        openStarShowPage(8);
        openStarShowPage(9);
        // Only star pages are counted, leaving aside what the detail pages above left on the
        // stack.
        QCOMPARE(stackNames().filter(QRegularExpression("^/star-show")).size(), 2);
    }

    // The manual clock pins the delay exactly: at 199 ms neither the filter nor the stack has
    // changed, and one more millisecond brings both.
    void getToAllPresetsAfter200ms() {
        kit::Time::setManual(true);
        auto controller = kit::find<AllCategoryScreenController>();
        controller->catId.set("11");  // getToAll does not clear the other filters
        getToAll(1, 56);
        kit::Time::advance(199);
        QCOMPARE(controller->cityId.value(), QString("0"));
        QCOMPARE(stackNames(), QStringList{"/"});
        kit::Time::advance(1);
        QCOMPARE(controller->cityId.value(), QString("56"));
        QCOMPARE(controller->type.value(), 1);
        QCOMPARE(controller->catId.value(), QString("11"));
        // This page's name on the stack has no leading slash, unlike the others.
        QCOMPARE(stackNames(), (QStringList{"/", "all-category"}));
        // The controller is the shared one from the registry, so its filters would otherwise carry
        // over into later tests.
        controller->clearAll();
    }

    // The episode type is written as JSON text: "\"0\"" parses to a string and "0" to a number,
    // and both count as free. The saved duration is resumed only when it is above 30, so 31 gives
    // 31 and 30 gives 0.
    void resumeDecision_data() {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("lastIndex");
        QTest::addColumn<QString>("episodeType");
        QTest::addColumn<int>("expected");
        QTest::newRow("resume") << true << 31 << 4 << "\"0\"" << 31;
        QTest::newRow("numeric free type") << true << 31 << 4 << "0" << 31;
        QTest::newRow("30 is not enough") << true << 30 << 4 << "\"0\"" << 0;
        QTest::newRow("preview episode") << true << 31 << 4 << "1" << 0;
        QTest::newRow("other episode last") << true << 31 << 3 << "\"0\"" << 0;
        QTest::newRow("no history") << false << 0 << 0 << "\"0\"" << 0;
    }
    void resumeDecision() {
        QFETCH(bool, hasRow);
        QFETCH(int, duration);
        QFETCH(int, lastIndex);
        QFETCH(QString, episodeType);
        QFETCH(int, expected);
        // The detail holds episode 4 and episode 4 is asked for, so only the row's last index
        // decides whether they match: 4 resumes, 3 starts at 0.
        const auto detail = detailWithEpisode(4, kit::json::Json::parse(episodeType.toStdString()));
        const std::optional<Video> r =
            hasRow ? std::optional(row(duration, lastIndex)) : std::nullopt;
        QCOMPARE(resumePosition(r, 4, detail), qint64(expected));
    }

    // Episodes are found by their own index, not by their place in the list: the only one stands
    // first but has index 4, so 7 finds nothing and 4 finds it.
    void currentItem() {
        CurrentPlayerController c;
        QVERIFY(!c.getCurrentItem());  // the placeholder has no episodes
        c.data.set(std::make_shared<VideoDetailEntity>(detailWithEpisode(4, 0)));
        c.currentIndex.set(7);
        QVERIFY(!c.getCurrentItem());
        c.currentIndex.set(4);
        QCOMPARE(c.getCurrentItem()->index, qint64(4));
        // The flag comes from the placeholder, as the helper adds nothing but the episode.
        QCOMPARE(c.data.value()->data.view.isVip, true);
    }

    // Play waits for the signature and the history row and for nothing else: not for the disk,
    // not even when the signature is fetched and stored on the way and the history was written
    // just before. A sync there held a Play for seconds on a busy disk.
    void playWaitsOnNoDiskOnTheUiThread() {
        namespace watch = test_support::sync_watch;
        auto& nav = kit::Navigator::instance();
        // Bare widgets stand in for both pages, so Play can be followed to the player's route
        // without building a real player.
        nav.setRoutes({{"/", [] { return new QWidget; }, {}},
                       {"/vlc-player", [] { return new QWidget; }, {}}});
        nav.clearAndPush("/");
        auto db = std::make_shared<AppDb>(dir.filePath("db.sqlite"));
        kit::put(db);
        kit::put(std::make_shared<PlayerProvider>());
        auto current = kit::put(std::make_shared<CurrentPlayerController>());
        auto detail = std::make_shared<VideoDetailEntity>(detailWithEpisode(1, 0));
        detail->data.view.id = 1001;
        current->data.set(detail);
        current->currentIndex.set(1);
        // Counting starts here, so syncs made while the database was being set up are left out.
        watch::reset();
        // Turns a task without a value into one that gives an int and ends only when the inner
        // task has. The task is taken by value, so it lives in the coroutine's own frame across
        // the wait.
        auto toEnd = [](QCoro::Task<> task) -> QCoro::Task<int> {
            co_await std::move(task);
            co_return 0;
        };
        fixture::run(
            toEnd(saveVideo(kit::Time::now(), QString("t.jpg"), QString("T"), "movie", 1001)));
        fixture::run(toEnd(goToPlayerPage()));
        QCOMPARE(stackNames(), (QStringList{"/", "/vlc-player"}));
        QVERIFY(fixture::setting("sign"));
        // Waits out the writes still pending, so their syncs are in the counts before these are
        // read.
        services::SettingsStore::instance().flush();
        db->waitForCheckpoints();
        // Shows that the watch did see syncs; without this, a count of zero on the UI thread would
        // prove nothing.
        QVERIFY(watch::all() > 0);
        QCOMPARE(watch::onUiThread(), 0);
        // cleanup() resets the clock and the stack but not the routes, so the real table is put
        // back here.
        nav.setRoutes(buildRoutes());
    }
};

QTEST_MAIN(NavHelpersTest)
#include "test_nav_helpers.moc"
