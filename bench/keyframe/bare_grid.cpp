// The yardstick of bench_keyframe: what Qt Widgets itself costs for a focus move on this display.
// A 1920 x 1080 window of 6 x 4 plain cells, each painting a poster-sized picture and a title; an
// arrow key moves a gold frame between cells and updates the two cells only. The keys are sent
// and measured as the probe in `video` does (frame_meter.h), and each move is written to the
// file named by VELMOR_BENCH_REPORT as "move bare ..."; "done" ends it.

#include "frame_meter.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

constexpr int kColumns = 6;
constexpr int kRows = 4;

class Cell : public QWidget {
  public:
    Cell(int index, const QPixmap& poster, QWidget* parent)
        : QWidget(parent), index_(index), poster_(poster) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setFocused(bool focused) {
        focused_ = focused;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFF121212));
        const QRect poster(10, 10, width() - 20, height() - 70);
        p.drawPixmap(poster, poster_);
        if (focused_) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0xFFFFC801), 3));
            p.drawRoundedRect(QRectF(poster).adjusted(1.5, 1.5, -1.5, -1.5), 18, 18);
        }
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(28);
        p.setFont(f);
        p.drawText(QRect(0, height() - 55, width(), 40), Qt::AlignCenter,
                   QStringLiteral("Title %1").arg(index_));
    }

  private:
    int index_;
    QPixmap poster_;
    bool focused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int moves = std::max(1, qEnvironmentVariableIntValue("VELMOR_KEYFRAME_MOVES") > 0
                                      ? qEnvironmentVariableIntValue("VELMOR_KEYFRAME_MOVES")
                                      : 80);
    std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w");

    QWidget window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setGeometry(0, 0, 1920, 1080);
    QPixmap poster(270, 400);
    {
        QPainter p(&poster);
        QLinearGradient g(0, 0, 270, 400);
        g.setColorAt(0, QColor(0xFF3060A0));
        g.setColorAt(1, QColor(0xFFA04030));
        p.fillRect(poster.rect(), g);
    }
    std::vector<Cell*> cells;
    const int cw = 1920 / kColumns, ch = 1080 / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
        auto* cell = new Cell(i, poster, &window);
        cell->setGeometry((i % kColumns) * cw, (i / kColumns) * ch, cw, ch);
        cells.push_back(cell);
    }
    int focused = 0;
    cells[0]->setFocused(true);
    // The keys reach the window as they reach `video`'s.
    class Keys : public QObject {
      public:
        std::function<void(int)> move;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Down) move(kColumns);
            if (key == Qt::Key_Up) move(-kColumns);
            return true;
        }
    } keys;
    keys.move = [&](int by) {
        const int next = focused + by;
        if (next < 0 || next >= int(cells.size())) return;
        cells[size_t(focused)]->setFocused(false);
        cells[size_t(next)]->setFocused(true);
        focused = next;
    };
    window.installEventFilter(&keys);
    window.show();

    keyframe::FrameMeter meter;
    int sent = 0;
    QTimer timer;
    timer.setInterval(350);  // as the probe's settle time
    QObject::connect(&timer, &QTimer::timeout, [&] {
        keyframe::Move m;
        if (meter.finish(&m)) keyframe::writeMove(report, "bare", m);
        if (sent == moves) {
            if (report) std::fprintf(report, "done\n");
            QCoreApplication::quit();
            return;
        }
        // Down three rows and up again, as the probe walks the grid.
        const bool down = (sent / (kRows - 1)) % 2 == 0;
        ++sent;
        meter.press(window.windowHandle(), down ? Qt::Key_Down : Qt::Key_Up);
    });
    QTimer::singleShot(1000, &timer, qOverload<>(&QTimer::start));  // after the first frames
    const int rc = app.exec();
    if (report) std::fclose(report);
    return rc;
}
