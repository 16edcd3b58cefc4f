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
//
// With VELMOR_KEYFRAME_FRAMES=<file>, every repaint of a move is also a line there: "frame <ms
// since the key> <ms painting> <paints> <ms since the last repaint ended> <class:count>..." for
// the three classes painted most, then "area <bounds of what was painted>" and "slowest <class>
// <ms>", the one widget whose own paint took longest; a key's handling is a "key <ms>" line and
// each move ends with its report line. What the slow frames are, and whether their time went
// into painting or into the work between frames.

#include "process_stats.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace keyframe {

using bench::monotonicNs;

struct Move {
    double frameMs = -1;  // key to the end of the first frame; -1: no frame came
    int framePaints = 0;  // widgets painted in that frame
    double paintMs = 0;   // every repaint until the next key, summed
    int frames = 0;       // how many repaints that was
};

class FrameMeter : public QObject {
  public:
    explicit FrameMeter(QObject* parent = nullptr) : QObject(parent) {
        qApp->installEventFilter(this);
        const QByteArray path = qgetenv("VELMOR_KEYFRAME_FRAMES");
        if (!path.isEmpty()) frames_ = std::fopen(path.constData(), "a");
    }
    ~FrameMeter() override {
        if (frames_) std::fclose(frames_);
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
        if (frames_) {
            std::fprintf(frames_, "key %.3f\n", double(monotonicNs() - pressed_) / 1e6);
            lastEnd_ = monotonicNs();
        }
    }

    // The per-frame log, or nullptr.
    std::FILE* frameLog() const { return frames_; }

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
            if (inPaint_ == watched) return false;
            ++paints_;
            if (!frames_) return false;
            ++classes_[watched->metaObject()->className()];
            auto* w = static_cast<QWidget*>(watched);
            painted_ += static_cast<QPaintEvent*>(event)->region().translated(
                w->mapTo(w->window(), QPoint(0, 0)));
            // Delivered here to time it; the painter redirection of the repaint is in place.
            QObject* outer = inPaint_;
            inPaint_ = watched;
            const qint64 start = monotonicNs();
            QCoreApplication::sendEvent(watched, event);
            const double ms = double(monotonicNs() - start) / 1e6;
            inPaint_ = outer;
            if (ms > slowestMs_) {
                slowestMs_ = ms;
                slowest_ = watched->metaObject()->className();
            }
            return true;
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
            if (frames_) logFrame(start, end);
        }
        classes_.clear();
        painted_ = QRegion();
        slowestMs_ = 0;
        slowest_ = "-";
        return true;
    }

  private:
    void logFrame(qint64 start, qint64 end) {
        std::vector<std::pair<int, const char*>> top;
        for (auto it = classes_.cbegin(); it != classes_.cend(); ++it)
            top.emplace_back(it.value(), it.key());
        std::sort(top.begin(), top.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fprintf(frames_, "frame %.3f %.3f %d %.3f", double(end - pressed_) / 1e6,
                     double(end - start) / 1e6, paints_, double(start - lastEnd_) / 1e6);
        for (size_t i = 0; i < top.size() && i < 3; ++i)
            std::fprintf(frames_, " %s:%d", top[i].second, top[i].first);
        const QRect b = painted_.boundingRect();
        std::fprintf(frames_, " area %dx%d+%d+%d slowest %s %.3f", b.width(), b.height(), b.x(),
                     b.y(), slowest_, slowestMs_);
        std::fprintf(frames_, "\n");
        std::fflush(frames_);
        lastEnd_ = end;
    }

    std::FILE* frames_ = nullptr;
    QHash<const char*, int> classes_;
    QRegion painted_;  // in window coordinates
    QObject* inPaint_ = nullptr;
    double slowestMs_ = 0;  // the slowest widget's own paint, children excluded
    const char* slowest_ = "-";
    qint64 lastEnd_ = 0;
    qint64 pressed_ = 0;
    bool active_ = false;
    bool inRepaint_ = false;
    int paints_ = 0;
    Move move_;
};

// One line of a report: "move <scenario> <frame ms> <paints> <paint ms> <frames>".
inline void writeMove(std::FILE* report, const char* scenario, const Move& m) {
    if (!report) return;
    std::fprintf(report, "move %s %.3f %d %.3f %d\n", scenario, m.frameMs, m.framePaints, m.paintMs,
                 m.frames);
    std::fflush(report);
}

}  // namespace keyframe
