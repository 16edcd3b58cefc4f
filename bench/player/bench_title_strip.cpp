// What the window's title strip adds to each video frame. The strip is transparent and lies over
// the top of the picture, so every repaint of the picture repaints the strip's part too: its bar,
// the title text and the three window buttons, composed over the new frame.
//
//   scripts/with-display xvfb build/bench/bench_title_strip [frames = 2000]
//
// The real window (MyWindowApp) holds an opaque surface that draws a frame of the window's size
// unscaled, as the player does once the decoder gives the fitted size. Each frame is one
// synchronous repaint of the surface, flushed to the X server; the same run times it with the
// strip shown and hidden, interleaved in blocks, at 1280 x 720 and 1920 x 1080. The difference of
// the medians is the strip's cost per frame.

#include "my_window_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Surface : public QWidget {
  public:
    explicit Surface(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void setFrame(QImage frame) { frame_ = std::move(frame); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(QPoint(0, 0), frame_);
    }

  private:
    QImage frame_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 2000;

    auto* page = new QWidget;
    auto* surface = new Surface(page);
    MyWindowApp window(page);
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_title_strip: the window was not exposed\n");
        return 1;
    }

    std::printf("frames per case: %d; ms per frame, median / p90\n", frames);
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        window.setGeometry(QRect(QPoint(0, 0), size));
        QTest::qWait(200);
        surface->setGeometry(page->rect());
        // Two frames that differ, as a video's do, so no paint meets the same pixels twice.
        QImage a(surface->size() * surface->devicePixelRatio(), QImage::Format_RGB32);
        QImage b(a.size(), a.format());
        a.fill(QColor(40, 60, 90));
        b.fill(QColor(90, 60, 40));
        std::vector<double> shown, hidden;
        const int block = 50;
        for (int done = 0; done < frames; done += block) {
            for (const bool withStrip : {true, false}) {
                window.titleStrip()->setVisible(withStrip);
                QApplication::processEvents();
                auto& out = withStrip ? shown : hidden;
                for (int i = 0; i < block; ++i) {
                    surface->setFrame((i & 1) ? a : b);
                    QElapsedTimer t;
                    t.start();
                    surface->repaint();
                    out.push_back(double(t.nsecsElapsed()) / 1e6);
                }
            }
        }
        window.titleStrip()->show();
        std::printf(
            "%dx%d  strip shown %.3f / %.3f   strip hidden %.3f / %.3f   strip costs %.3f\n",
            size.width(), size.height(), median(shown), percentile(shown, 0.9), median(hidden),
            percentile(hidden, 0.9), median(shown) - median(hidden));
    }
    return 0;
}
