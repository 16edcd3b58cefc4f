// The watch history offscreen at 1920 x 1080 with 20 and with 2,000 rows in the database:
//  - first frame: the page built, its rows read, the grid laid out and painted once;
//  - one arrow move down the grid (key handling, focus change, reveal start, listeners);
//  - peak memory (ru_maxrss) after the run, as a counter.
// The lists build their rows lazily, so 2,000 rows should cost about what 20 do.

#include "db/app_db.h"
#include "lang/messages.h"
#include "screens/user/history_video_list_screen.h"
#include "views/poster_grid.h"

#include "animation_driver.h"
#include "await_task.h"
#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "services/paths.h"
#include "services/settings_store.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

using test_support::await;

// Both globals borrow objects that live in main, which sets them before any benchmark runs.
QTemporaryDir* scratch = nullptr;
QWidget* root = nullptr;

// A plain processEvents leaves deleteLater objects alive here, so their deletion is forced. Each
// of the three rounds handles what the one before it posted.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A database of n rows of mixed kinds, in a file of its own.
void useDatabase(int n) {
    kit::Registry::instance().remove<AppDb>();
    auto db =
        std::make_shared<AppDb>(scratch->filePath(QStringLiteral("history-%1.sqlite").arg(n)));
    // The library may call a benchmark function several times, and both benchmarks share the file
    // for n, so the rows are written only while the table is empty.
    if (await(db->allVideos()).empty()) {
        for (int i = 0; i < n; ++i) {
            VideosCompanion c;
            c.vid = Value<int64_t>::of(1000 + i);
            // Kinds by i: 0 gives 7, 1 gives 2, 2 gives 3, 3 gives 1, 4 gives 2, and 5 gives 7
            // again.
            c.type = Value<int64_t>::of(i % 5 == 0 ? 7 : 1 + i % 3);
            c.title = Value<QString>::of(QStringLiteral("ماۋزۇ %1").arg(i));
            c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime().addSecs(-i));
            await(db->saveVideo(c));
        }
    }
    kit::put(db);
}

// Going back to "/" first drops the history page of an earlier call, so the push has to build a
// new one.
HistoryVideoList* openPage() {
    kit::Navigator& nav = kit::Navigator::instance();
    nav.clearAndPush(QStringLiteral("/"));
    settle();
    nav.push(QStringLiteral("/history"));
    root->repaint();
    settle();
    return qobject_cast<HistoryVideoList*>(nav.current()->content());
}

// The timed span starts before openPage, so it also holds the return to "/", and ends with a
// synchronous repaint once the rows have arrived.
void BM_HistoryFirstFrame(benchmark::State& state) {
    useDatabase(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        HistoryVideoList* page = openPage();
        while (page->controller()->data().empty()) QCoreApplication::processEvents();
        settle();
        root->repaint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    // ru_maxrss is in KiB and is the peak of the whole process: it never falls, so a later case
    // reports at least what earlier ones reached.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_HistoryArrowDown(benchmark::State& state) {
    useDatabase(int(state.range(0)));
    HistoryVideoList* page = openPage();
    while (page->controller()->data().empty()) QCoreApplication::processEvents();
    settle();
    root->repaint();
    // Static, so that repeated calls of this function share one driver.
    auto& animations = []() -> support::AnimationDriver& {
        static support::AnimationDriver driver;
        return driver;
    }();
    const int rows = page->grid()->rowCount();
    int index = 0;
    // The first key press needs a focused card to move from.
    page->controller()->getGridFocusNode(0)->requestFocus();
    settle();
    for (auto _ : state) {
        // From the first row again when the end is near.
        if (index / 6 >= rows - 1) {
            // The reported time is the one set by hand; the pause keeps this reset out of the CPU
            // time. With four rows of six, index 12 gives 2 and moves on, while 18 gives 3, the
            // last row, and starts over.
            state.PauseTiming();
            page->grid()->view()->jumpTo(0);
            settle();
            page->controller()->getGridFocusNode(0)->requestFocus();
            settle();
            index = 0;
            state.ResumeTiming();
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QElapsedTimer clock;
        clock.start();
        // sendEvent returns only after the key is handled, and the flush runs the focus listeners
        // now, so both fall within the measured span.
        QCoreApplication::sendEvent(root, &press);
        ui::FocusManager::instance().flushNotifications();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        // The scroll that the key started ends here, untimed, so the next move starts from rest.
        animations.finish();
        settle();
        // Read back rather than counted up by six, so the check for the last row follows the real
        // focus.
        index = page->controller()->focusedIndex();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_HistoryFirstFrame)->Arg(20)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryArrowDown)->Arg(20)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is made, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    scratch = &dir;
    services::paths::useTestRoot(dir.path());
    services::SettingsStore::instance().init();
    Messages::install();
    kit::Time::setManual(true);

    // Declared after the application, so it is destroyed before it, as widgets require.
    auto window = std::make_unique<QWidget>();
    root = window.get();
    root->resize(1920, 1080);
    ui::Screen::track(root);
    kit::Navigator& nav = kit::Navigator::instance();
    nav.setHost(root);
    nav.setRoutes({{QStringLiteral("/"), [] { return new QWidget; }, {}},
                   {QStringLiteral("/history"),
                    [] { return static_cast<QWidget*>(new HistoryVideoList); },
                    {}}});
    ui::FocusManager::instance().bind(root, &nav);
    kit::FrameScheduler::instance().setRoot(root);
    root->show();
    nav.start(QStringLiteral("/"));
    kit::FrameScheduler::instance().renderFirstFrame();
    settle();

    // The benchmarks use the root, the navigator and the focus manager, so they run only once all
    // are set up.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ui::FocusManager::instance().unbind();
    nav.clearAndPush(QStringLiteral("/"));
    settle();
    return 0;
}
