#pragma once
// Frames, after-frame callbacks and coalesced rebuilds.
//
// The first frame is the offscreen render of the root on the first event-loop turn after the
// application starts running (the window may still be hidden). Later frames are the window's own
// paints; asking for an after-frame callback schedules one. Where there is no root (tests of
// controllers without a window) the next event-loop turn stands for the first frame; a root set
// before that turn replaces it, so the first frame is always a render of the root.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

namespace kit {

class FrameScheduler : public QObject {
    Q_OBJECT
  public:
    static FrameScheduler& instance();

    // The root of the view tree; its paints are the frames.
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }

    // Renders the root once offscreen on the next event-loop turn: the first frame.
    void renderFirstFrame();
    bool firstFrameRendered() const { return firstFrame_; }

    // Runs fn on the event-loop turn after the next frame (after the first frame, when that has
    // not happened yet). Dropped when context is given and destroyed first.
    void addPostFrameCallback(std::function<void()> fn, QObject* context = nullptr);

    // Coalesces rebuilds: fn runs once on the next event-loop turn however often it was asked
    // for; a later request for the same target replaces the earlier function.
    void scheduleRebuild(QObject* target, std::function<void()> fn);

    // Runs pending rebuilds now (tests, and before a frame is rendered).
    void flushRebuilds();

  signals:
    void frameRendered();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FrameScheduler() = default;
    void onFrame();
    void requestFrame();
    void runCallbacks();

    struct Callback {
        std::function<void()> fn;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    QPointer<QWidget> root_;
    QPointer<QWidget> window_;
    bool firstFrame_ = false;
    bool firstFramePending_ = false;  // the first render is queued
    bool standInPending_ = false;     // a turn that stands for the first frame (no root) is queued
    bool frameRequested_ = false;
    std::vector<Callback> callbacks_;
    QHash<QObject*, std::function<void()>> rebuilds_;
    QSet<QObject*> watched_;  // targets whose destruction drops their pending rebuild
    bool rebuildQueued_ = false;
};

}  // namespace kit
