#pragma once
// Key → frame, measured inside a Qt Widgets program: press() sends a key to a window and notes
// the time; the end of the next repaint of any top-level widget that painted something closes
// the sample. A repaint is the top-level's UpdateRequest (posted by update(), sent by repaint()):
// its delivery paints every dirty widget into the backing store and flushes that to the X
// server, so the end of the delivery is when the frame has left the program.
//
// Besides the first frame, every repaint in the window of the move (until the next press or
// finish()) adds to the move's paint time: the focus look's delayed scale animation and the
// reveal scroll paint there.
//
// Shared by the probe preloaded into `video` and the bare grid, so both are measured alike.

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace keyframe {

inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Move {
    double frameMs = -1;      // key to the end of the first frame; -1: no frame came
    int framePaints = 0;      // widgets painted in that frame
    double paintMs = 0;       // every repaint until the next key, summed
    int frames = 0;           // how many repaints that was
};

class FrameMeter : public QObject {
  public:
    explicit FrameMeter(QObject* parent = nullptr) : QObject(parent) {
        qApp->installEventFilter(this);
    }

    void press(QWindow* window, Qt::Key key) {
        finish();
        pressed_ = monotonicNs();
        active_ = true;
        move_ = Move{};
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
    }

    // Closes the current move; its figures, or nothing when none was running.
    bool finish(Move* out = nullptr) {
        if (!active_) return false;
        active_ = false;
        if (out) *out = move_;
        return true;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && inRepaint_) {
            ++paints_;
            return false;
        }
        if (event->type() != QEvent::UpdateRequest || inRepaint_ || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow())
            return false;
        // Deliver it here, to see when it ends; the original delivery is then consumed.
        const qint64 start = monotonicNs();
        inRepaint_ = true;
        paints_ = 0;
        QCoreApplication::sendEvent(watched, event);
        inRepaint_ = false;
        const qint64 end = monotonicNs();
        if (active_ && paints_ > 0) {
            if (move_.frameMs < 0) {
                move_.frameMs = double(end - pressed_) / 1e6;
                move_.framePaints = paints_;
            }
            move_.paintMs += double(end - start) / 1e6;
            ++move_.frames;
        }
        return true;
    }

  private:
    qint64 pressed_ = 0;
    bool active_ = false;
    bool inRepaint_ = false;
    int paints_ = 0;
    Move move_;
};

// One line of a report: "move <scenario> <frame ms> <paints> <paint ms> <frames>".
inline void writeMove(std::FILE* report, const char* scenario, const Move& m) {
    if (!report) return;
    std::fprintf(report, "move %s %.3f %d %.3f %d\n", scenario, m.frameMs, m.framePaints,
                 m.paintMs, m.frames);
    std::fflush(report);
}

}  // namespace keyframe
