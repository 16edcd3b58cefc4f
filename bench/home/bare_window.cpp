// The yardstick of bench_home_start: the least a Qt Widgets program does to show a window. It
// opens a 1280 x 720 window, and once its first paint is done writes "first_frame <ns>"
// (CLOCK_MONOTONIC, as the probe in `video` does) to the file named by VELMOR_BENCH_REPORT and
// quits.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class Window : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::black);
        if (painted_) return;
        painted_ = true;
        // Like the probe: the frame is done once the paint event has returned.
        QTimer::singleShot(0, this, [] {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            if (std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w")) {
                std::fprintf(report, "first_frame %lld\n",
                             qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
                std::fclose(report);
            }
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
