// The yardstick of bench_home_start: the least a Qt Widgets program does to show a window. It
// opens a 1280 x 720 window, and once its first paint on screen (in the exposed window) is done
// writes "first_frame <ns> <kib> <cpu>" (CLOCK_MONOTONIC, as the probe in `video` does, the peak
// resident memory in KiB and the CPU time so far in ns) to the file named by VELMOR_BENCH_REPORT
// and quits.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// With VELMOR_BENCH_MAPS set, the libraries mapped at the first frame, for a look at what a
// start loads.
void dumpMaps() {
    const QByteArray target = qgetenv("VELMOR_BENCH_MAPS");
    if (target.isEmpty()) return;
    std::FILE* in = std::fopen("/proc/self/maps", "r");
    std::FILE* out = std::fopen(target.constData(), "w");
    char line[1024];
    while (in && out && std::fgets(line, sizeof line, in)) std::fputs(line, out);
    if (in) std::fclose(in);
    if (out) std::fclose(out);
}

long peakKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(status);
    return kib;
}

class Window : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (painted_ || !windowHandle() || !windowHandle()->isExposed()) return;
        painted_ = true;
        // Like the probe: the frame is done once the paint event has returned.
        QTimer::singleShot(0, this, [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            if (std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w")) {
                std::fprintf(report, "first_frame %lld %ld %lld\n",
                             qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec, peakKiB(), cpuNs());
                std::fclose(report);
            }
            dumpMaps();
            QCoreApplication::quit();
        });
    }

  private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
