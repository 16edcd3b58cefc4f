// One arrow-key move on a page of 400 focusable cards (20 right-to-left rows of 20), from the key
// event reaching the window's root to the repaint request of the cards whose focus changed: the
// shortcut lookup, the candidate walk and sort of the standard traversal, the focus change, the
// reveal scroll and the listeners that ask for the repaint.

#include "demo_page.h"
#include "kit/navigator.h"
#include "ui/focus/traversal_policy.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QKeyEvent>

namespace {

struct Page {
    QWidget root;
    kit::Navigator navigator;
    demo::DemoNodes nodes;
    std::vector<Qt::Key> path;

    Page() {
        root.resize(1280, 720);
        navigator.setHost(&root);
        demo::DemoOptions options;
        options.rows = 20;
        options.cards = 20;
        options.lazyRows = false;
        options.stripCache = 1e5;
        options.card = QSize(150, 180);
        navigator.setRoutes({kit::RouteDef{
            "/", [this, options] { return new demo::DemoPage(&nodes, options); }, {}}});
        ui::FocusManager::instance().bind(&root, &navigator);
        navigator.start("/");
        root.show();
        QCoreApplication::processEvents();
        // A snake through every row and back up, so every move is a geometric one.
        for (int r = 0; r < 20; ++r) {
            for (int c = 0; c < 19; ++c) path.push_back(r % 2 ? Qt::Key_Right : Qt::Key_Left);
            if (r < 19) path.push_back(Qt::Key_Down);
        }
        for (int r = 0; r < 19; ++r) path.push_back(Qt::Key_Up);
        nodes.node(0, 0)->requestFocus();
        ui::FocusManager::instance().flushNotifications();
    }
    int candidates() {
        return int(ui::FocusManager::instance().topScope()->traversalDescendants().size());
    }
    void press(Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&root, &e);
        // The listeners run after the event; their repaint requests end the move.
        ui::FocusManager::instance().flushNotifications();
    }
};

Page* page = nullptr;

void BM_ArrowMove400Cards(benchmark::State& state) {
    size_t i = 0;
    ui::FocusNode* before = ui::FocusManager::instance().primaryFocus();
    int unmoved = 0;
    for (auto _ : state) {
        page->press(page->path[i]);
        i = (i + 1) % page->path.size();
        ui::FocusNode* now = ui::FocusManager::instance().primaryFocus();
        if (now == before) ++unmoved;
        before = now;
        // Painting itself is not part of a move; keep the queue of paint events short.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["candidates"] = page->candidates();
    state.counters["unmoved"] = unmoved;
}
BENCHMARK(BM_ArrowMove400Cards)->Unit(benchmark::kMicrosecond);

void BM_CollectCandidates400(benchmark::State& state) {
    ui::FocusScopeNode* scope = ui::FocusManager::instance().topScope();
    for (auto _ : state) benchmark::DoNotOptimize(ui::collectCandidates(scope));
}
BENCHMARK(BM_CollectCandidates400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Page p;
    page = &p;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
