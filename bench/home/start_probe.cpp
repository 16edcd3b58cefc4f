// Loaded into the shipped `video` with LD_PRELOAD by bench_home_start, so the program measured is
// the real one, unchanged. It sees the window only through Qt's object tree, by class and
// property names, and writes what it sees to the file named by VELMOR_BENCH_REPORT, one line per
// milestone, with CLOCK_MONOTONIC nanoseconds (the clock the launcher read before starting us)
// and the peak resident memory (VmHWM, KiB) at that moment:
//   first_frame <ns> <kib> <cpu>  the home page has been painted on screen for the first time;
//                                 cpu: the process's CPU time so far, ns
//   posters <ns> <count> <kib>    a paint on screen that shows every poster visible in the
//                                 window, loaded
//   poster <address> <width>      one line per such poster, with its card's width in pixels
// A paint counts only where a viewer sees it: a visible widget of a window that the windowing
// system has exposed (the page's render before the window is shown does not).
// After the posters it presses Down every 120 ms, which pages the recommended tab's feed until
// the launcher has seen enough and ends the process.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "process_stats.h"

namespace {

using bench::cpuNs;
using bench::dumpMaps;
using bench::monotonicNs;
using bench::peakKiB;

// Whether a paint of w reaches the screen.
bool onScreen(const QWidget* w) {
    if (!w->isVisible()) return false;
    const QWindow* window = w->window()->windowHandle();
    return window && window->isExposed();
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
        if (event->type() == QEvent::Paint && !checkPending_ && !postersShown_ &&
            watched->isWidgetType() && onScreen(static_cast<QWidget*>(watched)) &&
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
            write("first_frame %lld %ld %lld\n", now, peakKiB(), cpuNs());
            dumpMaps();
        }
        QStringList shown;
        const int visible = visiblePosters(&shown);
        if (visible > 0) {
            postersShown_ = true;
            for (const QString& poster : shown) write("poster %s\n", qPrintable(poster));
            write("posters %lld %d %ld\n", now, visible, peakKiB());
            pager_.start();
        }
    }

    // Every image with an address whose card shows on screen; 0 while any of them is loading.
    int visiblePosters(QStringList* shown) const {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (QObject* image : top->findChildren<QObject*>()) {
                if (!image->inherits("ui::NetworkImage")) continue;
                auto* card = qobject_cast<QWidget*>(image->parent());
                if (!card || !card->isVisible() || card->visibleRegion().isEmpty()) continue;
                if (image->property("url").toString().isEmpty()) continue;
                if (!image->property("loaded").toBool()) return 0;
                *shown << image->property("url").toString() + u' ' + QString::number(card->width());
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
