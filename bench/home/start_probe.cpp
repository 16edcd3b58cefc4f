// Loaded into the shipped `video` with LD_PRELOAD by bench_home_start, so the program measured is
// the real one, unchanged. It sees the window only through Qt's object tree, by class and
// property names, and writes what it sees to the file named by VELMOR_BENCH_REPORT, one line per
// milestone, with CLOCK_MONOTONIC nanoseconds (the clock the launcher read before starting us):
//   first_frame <ns>          the home page has been painted for the first time
//   posters <ns> <count>      a paint that shows every poster visible in the window, loaded
// After the posters it presses Down every 120 ms, which pages the recommended tab's feed until
// the launcher has seen enough and ends the process.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool inHomePage(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qstrcmp(w->metaObject()->className(), "CommonHomeScreen") == 0) return true;
    return false;
}

class Probe : public QObject {
  public:
    explicit Probe(QObject* parent) : QObject(parent) {
        report_ = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w");
        qApp->installEventFilter(this);
        pager_.setInterval(120);
        connect(&pager_, &QTimer::timeout, this, &Probe::pressDown);
    }
    ~Probe() override {
        if (report_) std::fclose(report_);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A paint event arrives before the painting: look once the frame it belongs to is done.
        if (event->type() == QEvent::Paint && !checkPending_ && !postersShown_ && watched->isWidgetType() &&
            inHomePage(static_cast<QWidget*>(watched))) {
            checkPending_ = true;
            QTimer::singleShot(0, this, &Probe::afterPaint);
        }
        return false;
    }

  private:
    void afterPaint() {
        checkPending_ = false;
        const qint64 now = monotonicNs();
        if (!firstFrame_) {
            firstFrame_ = true;
            write("first_frame %lld\n", now);
        }
        const int visible = visiblePosters();
        if (visible > 0) {
            postersShown_ = true;
            write("posters %lld %d\n", now, visible);
            pager_.start();
        }
    }

    // Every image with an address whose card shows on screen; 0 while any of them is loading.
    int visiblePosters() const {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (QObject* image : top->findChildren<QObject*>()) {
                if (!image->inherits("ui::NetworkImage")) continue;
                auto* card = qobject_cast<QWidget*>(image->parent());
                if (!card || !card->isVisible() || card->visibleRegion().isEmpty()) continue;
                if (image->property("url").toString().isEmpty()) continue;
                if (!image->property("loaded").toBool()) return 0;
                ++count;
            }
        }
        return count;
    }

    void pressDown() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || !top->windowHandle()) continue;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(top->windowHandle(), &press);
            QCoreApplication::sendEvent(top->windowHandle(), &release);
            return;
        }
    }

    template <class... A>
    void write(const char* format, A... args) const {
        if (!report_) return;
        std::fprintf(report_, format, args...);
        std::fflush(report_);
    }

    std::FILE* report_ = nullptr;
    QTimer pager_;
    bool checkPending_ = false;
    bool firstFrame_ = false;
    bool postersShown_ = false;
};

void startProbe() {
    if (qEnvironmentVariableIsEmpty("VELMOR_BENCH_REPORT")) return;
    new Probe(QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
