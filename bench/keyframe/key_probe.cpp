// Loaded into the shipped `video` with LD_PRELOAD by bench_keyframe, so the program measured is
// the real one, unchanged. It sees the window only through Qt's object tree (class and property
// names) and the navigation log (velmor.navigation, enabled by the launcher). Once the home page
// shows its posters it makes the window 1920 x 1080 and walks as a viewer does, with arrow keys
// sent to the window one at a time (each after the last move's animations have settled):
//   category  the category page (home's category button), into its grid, Down through several
//             pages of results, then Down and Up over the rows there;
//   list      the hot list (from home again), Down and Up over its rows of cards;
//   home      the home page, Down and Up over its rows below the buttons row.
// Each measured move is one line of the report (see frame_meter.h); "done" ends it, "error
// <text>" when the walk went elsewhere. VELMOR_KEYFRAME_MOVES sets the moves per scenario;
// VELMOR_KEYFRAME_TRACE=1 adds a "step <what>" line for each step of the walk.

#include "frame_meter.h"
#include "navigation_probe.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <deque>
#include <functional>

namespace {

using keyframe::monotonicNs;

// Between two keys: the focus look's 50 ms delay and 100 ms scale, and the reveal scroll.
constexpr int kSettleMs = 350;
constexpr int kWalkMs = 700;
constexpr int kTimeoutMs = 30'000;

QWidget* topWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowHandle()) return top;
    return nullptr;
}

QWidget* findPage(const char* className) {
    QWidget* top = topWindow();
    if (!top) return nullptr;
    for (QWidget* w : top->findChildren<QWidget*>())
        if (qstrcmp(w->metaObject()->className(), className) == 0 && w->isVisible()) return w;
    return nullptr;
}

// Every image with an address under page whose card shows on screen, loaded; at least one.
bool postersShown(QWidget* page) {
    int count = 0;
    for (QObject* image : page->findChildren<QObject*>()) {
        if (!image->inherits("ui::NetworkImage")) continue;
        auto* card = qobject_cast<QWidget*>(image->parent());
        if (!card || !card->isVisible() || card->visibleRegion().isEmpty()) continue;
        if (image->property("url").toString().isEmpty()) continue;
        if (!image->property("loaded").toBool()) return false;
        ++count;
    }
    return count > 0;
}

class Probe : public QObject {
  public:
    explicit Probe(QObject* parent) : QObject(parent), meter_(this) {
        report_ = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w");
        moves_ = qEnvironmentVariableIntValue("VELMOR_KEYFRAME_MOVES");
        if (moves_ <= 0) moves_ = 80;
        poll_.setInterval(20);
        connect(&poll_, &QTimer::timeout, this, &Probe::step);
        poll_.start();
        buildPlan();
    }
    ~Probe() override {
        if (report_) std::fclose(report_);
    }

    void navigation(const QString& message) { routes_ << message; }

  private:
    struct Action {
        std::function<bool()> ready;  // waited for (polled) before the action runs
        std::function<void()> run;
        QString what;
    };

    void then(QString what, std::function<bool()> ready, std::function<void()> run = {}) {
        plan_.push_back(Action{std::move(ready), std::move(run), std::move(what)});
    }
    // Keys of the walk between scenarios, slower: a busy machine must not make them miss.
    void keys(const QString& what, std::initializer_list<Qt::Key> list) {
        for (Qt::Key k : list) key(what, k, nullptr, kWalkMs);
    }
    // A key after the settle time; scenario: the moves it measures, or unmeasured.
    void key(const QString& what, Qt::Key k, const char* scenario, int settleMs = kSettleMs) {
        then(
            what,
            [this, settleMs] { return monotonicNs() - lastKey_ > qint64(settleMs) * 1'000'000; },
            [this, k, scenario] {
                closeMove();
                scenario_ = scenario;
                lastKey_ = monotonicNs();
                if (QWidget* top = topWindow()) meter_.press(top->windowHandle(), k);
            });
    }
    void measure(const char* scenario, int down, int up) {
        for (int i = 0; i < moves_;) {
            for (int d = 0; d < down && i < moves_; ++d, ++i) key("move", Qt::Key_Down, scenario);
            for (int u = 0; u < up && i < moves_; ++u, ++i) key("move", Qt::Key_Up, scenario);
        }
        then(
            "the last move settled",
            [this] { return monotonicNs() - lastKey_ > qint64(kSettleMs) * 1'000'000; },
            [this] { closeMove(); });
    }
    void pause(int ms) {
        then("a pause", [this, ms] {
            if (pauseUntil_ == 0) pauseUntil_ = monotonicNs() + qint64(ms) * 1'000'000;
            if (monotonicNs() < pauseUntil_) return false;
            pauseUntil_ = 0;
            return true;
        });
    }
    void awaitPage(const QString& what, const char* className) {
        then(what, [className] {
            QWidget* page = findPage(className);
            return page && postersShown(page);
        });
    }
    void awaitRoute(const QString& what, const QString& text) {
        then(what, [this, text] { return routes_.contains(text); });
    }

    void buildPlan() {
        awaitPage("the home page's posters", "CommonHomeScreen");
        then(
            "a 1920 x 1080 window", [] { return true; },
            [] {
                QWidget* top = topWindow();
                top->setGeometry(0, 0, 1920, 1080);
            });
        then("the window resized", [] {
            QWidget* top = topWindow();
            return top && top->size() == QSize(1920, 1080);
        });
        awaitPage("the home page's posters at 1920 x 1080", "CommonHomeScreen");
        pause(3000);  // the page's start-up (its focus, its later feeds) is over
        // The buttons row under the banners, first button rightmost: albums, stars, hot list,
        // categories.
        keys("to the category button", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left,
                                        Qt::Key_Left, Qt::Key_Return});
        awaitRoute("the category page", QStringLiteral("did push all-category"));
        awaitPage("the category page's posters", "AllCategoryScreen");
        // The page gives nothing the focus: the back button, then the first card.
        keys("into the grid", {Qt::Key_Down, Qt::Key_Left});
        for (int i = 0; i < 14; ++i) key("through the pages", Qt::Key_Down, nullptr, kWalkMs);
        awaitPage("the further pages' posters", "AllCategoryScreen");
        measure("category", 4, 4);
        keys("home again", {Qt::Key_Escape});
        awaitRoute("home again", QStringLiteral("did pop all-category"));
        pause(1000);
        keys("to the hot list", {Qt::Key_Right, Qt::Key_Return});
        awaitRoute("the hot list", QStringLiteral("did push /hot"));
        awaitPage("the hot list's posters", "HotScreen");
        keys("into the hot list's grid", {Qt::Key_Down});
        measure("list", 4, 4);
        keys("home again", {Qt::Key_Escape});
        awaitRoute("home again", QStringLiteral("did pop /hot"));
        pause(1000);
        awaitPage("the home page's posters", "CommonHomeScreen");
        measure("home", 4, 4);
        then(
            "done", [] { return true; },
            [this] {
                closeMove();
                write("done\n");
                poll_.stop();
            });
    }

    void closeMove() {
        keyframe::Move m;
        if (meter_.finish(&m) && scenario_) {
            keyframe::writeMove(report_, scenario_, m);
            keyframe::writeMove(meter_.frameLog(), scenario_, m);
        }
        scenario_ = nullptr;
    }

    void step() {
        if (plan_.empty()) return;
        if (waitSince_ == 0) waitSince_ = monotonicNs();
        Action& a = plan_.front();
        if (!a.ready()) {
            if (monotonicNs() - waitSince_ > qint64(kTimeoutMs) * 1'000'000) {
                write("error %s (routes: %s)\n", qPrintable(a.what),
                      qPrintable(routes_.join(QLatin1String(", "))));
                plan_.clear();
                poll_.stop();
            }
            return;
        }
        waitSince_ = 0;
        Action done = std::move(a);
        plan_.pop_front();
        if (qEnvironmentVariableIsSet("VELMOR_KEYFRAME_TRACE"))
            write("step %s\n", qPrintable(done.what));
        if (done.run) done.run();
    }

    template <class... A>
    void write(const char* format, A... args) const {
        if (!report_) return;
        std::fprintf(report_, format, args...);
        std::fflush(report_);
    }

    keyframe::FrameMeter meter_;
    std::FILE* report_ = nullptr;
    int moves_ = 0;
    QTimer poll_;
    std::deque<Action> plan_;
    qint64 waitSince_ = 0;
    qint64 lastKey_ = 0;
    qint64 pauseUntil_ = 0;
    const char* scenario_ = nullptr;
    QStringList routes_;  // each route is pushed and popped once on the walk
};

QPointer<Probe> probe;

void startProbe() {
    bench::startNavigationProbe(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
