// The section views at work, offscreen at 1920 x 1080, against the local content service
// started in-process:
//  - a home-like page of 14 rows built from the recommend, series and cartoon feeds: the time
//    from building the rows to the first frame, and to every poster in the window shown; the
//    first run starts with empty image caches (every poster downloaded, decoded), later runs
//    with the disk cache warm and the decoded-image cache cleared; peak memory (ru_maxrss), and
//    the resident memory left after each build (VmRSS, with the decoded-image cache emptied and
//    malloc's free pages handed back): across the 20 warm builds it must level off, or each
//    build keeps something;
//  - one arrow-key move along a row of 60 poster cards under the home traversal policy: the key
//    handling, the focus change, the reveal scroll's start and the
//    listeners (the scroll animation itself runs between the timed moves).

#include "models/cartoon_home_entity.h"
#include "models/home_recommand_entity.h"
#include "models/opera_home_entity.h"
#include "providers/home_cache_provider.h"
#include "services/paths.h"
#include "services/settings_store.h"
#include "tools/my_widget_order_traversal_policy.h"
#include "views/image_swipper.h"
#include "views/opera3_grid_more.h"
#include "views/opera6_button.h"
#include "views/recommand_grids.h"
#include "views/recommand_small_list.h"

#include "animation_driver.h"
#include "await_task.h"
#include "kit/navigator.h"
#include "ui/focus/focus_manager.h"
#include "ui/image_cache.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

namespace {

using test_support::await;

struct Feeds {
    HomeRecommandEntity recommend;
    OperaHomeEntity opera;
    CartoonHomeEntity cartoon;
};
Feeds* feeds = nullptr;

// The 14 rows, top to bottom, in a vertical list as the home tabs stack them.
void addRows(ui::ScrollView* list) {
    const HomeRecommandData& r = feeds->recommend.data;
    const OperaHomeData& o = feeds->opera.data;
    list->addWidget(new ImageSwipper(r.slider));
    list->addWidget(new Recommand4Grid(r.recommend, r.recommendCatTitle));
    list->addWidget(new RecommandSmallList(r.hotTvCatTitle, r.hotTv, true, [] {}));
    list->addWidget(new Recommand6Grid(r.tvplayCatTitle, r.tvplayList));
    list->addWidget(new RecommandSmallList(r.hotMovieCatTitle, r.hotMovie));
    list->addWidget(new Recommand6Grid(r.movieCatTitle, r.movieList));
    list->addWidget(new RecommandSmallIconList(std::nullopt, r.homeRecommendStar));
    list->addWidget(new RecommandSmallList(r.kartonCatTitle, r.kartonList));
    list->addWidget(new RecommandSmallList(r.programmaCatTitle, r.programmaList));
    list->addWidget(new RecommandSmallMvList(r.mvCatTitle, r.mvList));
    list->addWidget(new Opera6Button(o.cattur, 0xCC2163E9, 2));
    list->addWidget(new Opera3GridMore(feeds->cartoon.data.toplam, true));
    list->addWidget(new RecommandSmallList(o.hotTvCatTitle, o.hotTv));
    std::vector<CommonItemVideo> six(
        r.recommendForyou.begin(),
        r.recommendForyou.begin() + std::min<size_t>(6, r.recommendForyou.size()));
    list->addWidget(new Recommand6GridLoadMore(r.recommendForyouCatTitle, six, true, false));
}

// A loopback port nobody listens on now.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForListening(int port) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    return false;
}

// The resident memory now, with the heap's free pages handed back first, in MiB.
double residentMiB() {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Cards whose box meets the window and that have an address to show.
QList<CardBase*> visibleCards(QWidget* root) {
    QList<CardBase*> out;
    const QRect window = root->rect();
    for (CardBase* card : root->findChildren<CardBase*>()) {
        if (!card->isVisibleTo(root) || card->picture().url().isEmpty()) continue;
        const QRect box(card->mapTo(root, QPoint(0, 0)), card->size());
        if (box.intersects(window)) out << card;
    }
    return out;
}

void BM_HomePage14Rows(benchmark::State& state) {
    int posters = 0;
    double firstFrameMs = 0, postersMs = 0;
    std::vector<double> resident, cached;
    for (auto _ : state) {
        ui::ImageCache::instance().clear();
        auto root_ = std::make_unique<QWidget>();
        QWidget& root = *root_;
        root.resize(1920, 1080);
        QElapsedTimer clock;
        clock.start();
        auto* list = new ui::ScrollView(ui::AxisDirection::Down, &root);
        list->setGeometry(root.rect());
        addRows(list);
        root.show();
        root.repaint();  // the first frame
        const double first = clock.nsecsElapsed() / 1e6;
        QList<CardBase*> cards = visibleCards(&root);
        auto allShown = [&] {
            for (CardBase* c : cards) {
                if (!c->picture().hasImage()) return false;
            }
            return true;
        };
        while (!allShown()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (clock.elapsed() > 30000) {
                state.SkipWithError("posters did not arrive in 30 s");
                break;
            }
        }
        root.repaint();  // the frame that shows them
        const double shown = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(shown / 1000);
        firstFrameMs += first;
        postersMs += shown;
        posters = int(cards.size());
        // The page goes as the home page's tabs let theirs go; what it leaves behind stays.
        state.PauseTiming();
        root_.reset();
        QThreadPool::globalInstance()->waitForDone();  // decodes of posters still on their way
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The decoded-image cache keeps up to 30 of the page's posters by design, and which ones
        // depends on the order their decodes finished in (a banner is 3 MiB, a poster a tenth of
        // that): it is reported apart and emptied, so the resident figure is what the build
        // itself left behind.
        const double cachedMiB = ui::ImageCache::instance().countedBytes() / 1048576.0;
        cached.push_back(cachedMiB);
        ui::ImageCache::instance().clear();
        resident.push_back(residentMiB());
        std::fprintf(stderr, "build %zu: resident %.1f MiB (image cache held %.1f MiB)\n",
                     resident.size(), resident.back(), cachedMiB);
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = firstFrameMs / double(state.iterations());
    state.counters["posters_shown_ms"] = postersMs / double(state.iterations());
    state.counters["visible_posters"] = posters;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = usage.ru_maxrss / 1024.0;
    state.counters["rss_first_MiB"] = resident.front();
    state.counters["rss_last_MiB"] = resident.back();
    state.counters["image_cache_last_MiB"] = cached.back();
    // Levelled off: the last 10 builds within 5 MiB of each other.
    const auto last = resident.end() - std::min<std::ptrdiff_t>(10, std::ssize(resident));
    const auto [low, high] = std::minmax_element(last, resident.end());
    state.counters["rss_last10_spread_MiB"] = *high - *low;
}
// Cold: empty disk cache (the first run of the process). Warm: the posters on disk.
BENCHMARK(BM_HomePage14Rows)
    ->Name("HomePage14Rows/cold")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomePage14Rows)
    ->Name("HomePage14Rows/warm")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ArrowMoveRow60(benchmark::State& state) {
    const bool home = state.range(0) == 1;
    auto& driver = support::animationDriver();
    QWidget root;
    root.resize(1920, 1080);
    kit::Navigator navigator;
    navigator.setHost(&root);
    QWidget* pageWidget = nullptr;
    navigator.setRoutes({kit::RouteDef{"/", [&] { return pageWidget = new QWidget; }, {}}});
    ui::FocusManager::instance().bind(&root, &navigator);
    navigator.start("/");
    std::vector<CommonItemVideo> items;
    for (int i = 0; i < 60; ++i) {
        CommonItemVideo v =
            feeds->recommend.data.hotTv[size_t(i) % feeds->recommend.data.hotTv.size()];
        v.vid = 100000 + i;
        items.push_back(v);
    }
    auto* row = new RecommandSmallList(QStringLiteral("row"), items, false, {}, pageWidget);
    if (home) ui::setTraversalGroup(pageWidget, std::make_shared<MyWidgetOrderTraversalPolicy>());
    root.show();
    QCoreApplication::processEvents();
    row->cardNode(0)->requestFocus();
    ui::FocusManager::instance().flushNotifications();
    int index = 0, step = 1, unmoved = 0;
    for (auto _ : state) {
        QKeyEvent e(QEvent::KeyPress, step > 0 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&root, &e);
        ui::FocusManager::instance().flushNotifications();
        state.PauseTiming();
        if (row->cardNode(index + step)->hasFocus()) {
            index += step;
        } else {
            ++unmoved;
        }
        if (index == 59 || index == 0) step = -step;
        driver.run(320, 32);  // the reveal scroll and the 50 ms looks
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["unmoved"] = unmoved;
    ui::FocusManager::instance().unbind();
}
BENCHMARK(BM_ArrowMoveRow60)
    ->ArgName("home_policy")
    ->Arg(1)
    ->Iterations(236)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir temp;
    services::paths::setTempRoot(temp.path());  // an empty disk cache for the cold run
    services::SettingsStore::instance().init(temp.filePath(QStringLiteral("settings.json")));
    ui::Screen::setWindowSize(QSize(1920, 1080));
    // The service runs in a process of its own: it draws every poster it serves with QPainter
    // on its worker threads, and their font caches and heaps are not the page's memory.
    QProcess service;
    const int port = freePort();
    service.setProgram(QStringLiteral(VELMOR_BENCH_SERVICE));
    service.setArguments({QStringLiteral("--port"), QString::number(port)});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    if (!service.waitForStarted() || !waitForListening(port)) return 1;
    qputenv("VELMOR_API_BASE", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    HomeCacheProvider provider;
    Feeds f;
    f.recommend = HomeRecommandEntity::fromJson(await(provider.getRecommand(1)));
    f.opera = OperaHomeEntity::fromJson(await(provider.getOpera(1)));
    f.cartoon = CartoonHomeEntity::fromJson(await(provider.getCartoon(1)));
    feeds = &f;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service.terminate();
    service.waitForFinished();
    return 0;
}
