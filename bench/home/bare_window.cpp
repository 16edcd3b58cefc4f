// The yardstick of bench_home_start: the least a Qt Widgets program does to show a window. It
// opens a 1280 x 720 window, and once its first paint on screen (in the exposed window) is done
// writes "first_frame <ns> <kib> <cpu>" (CLOCK_MONOTONIC, as the probe in `video` does, the peak
// resident memory in KiB and the CPU time so far in ns) to the file named by VELMOR_BENCH_REPORT
// and quits. With VELMOR_BENCH_BARE_TEXT set, the paint also draws that text in Qt's default
// font: the least any page with words pays for Qt's fonts (fontconfig's set-up, a face loaded,
// a line shaped), which the empty window never does.

#include <QApplication>
#include <QPainter>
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

class Window : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!text_.isEmpty()) {
            painter.setPen(Qt::white);
            painter.drawText(QPoint(40, 80), text_);
        }
        if (painted_ || !windowHandle() || !windowHandle()->isExposed()) return;
        painted_ = true;
        // Like the probe: the frame is done once the paint event has returned.
        QTimer::singleShot(0, this, [] {
            if (std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w")) {
                std::fprintf(report, "first_frame %lld %ld %lld\n", monotonicNs(), peakKiB(),
                             cpuNs());
                std::fclose(report);
            }
            dumpMaps();
            QCoreApplication::quit();
        });
    }

  private:
    const QString text_ = qEnvironmentVariable("VELMOR_BENCH_BARE_TEXT");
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
