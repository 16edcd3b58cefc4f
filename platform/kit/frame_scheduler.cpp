#include "kit/frame_scheduler.h"

#include <QEvent>
#include <QLayout>
#include <QPicture>
#include <QTimer>

namespace kit {

FrameScheduler& FrameScheduler::instance() {
    static FrameScheduler* scheduler = new FrameScheduler;
    return *scheduler;
}

void FrameScheduler::setRoot(QWidget* root) {
    if (root_) root_->removeEventFilter(this);
    if (window_) window_->removeEventFilter(this);
    root_ = root;
    window_ = root ? root->window() : nullptr;
    if (root_) root_->installEventFilter(this);
    // A root that its pages cover entirely gets no paint event of its own: its window's update
    // request, which paints the whole tree, is the frame then.
    if (window_ && window_ != root_) window_->installEventFilter(this);
}

void FrameScheduler::renderFirstFrame() {
    // A stand-in queued before there was a root does not count: the first frame is a render.
    if (firstFrame_ || firstFramePending_) return;
    firstFramePending_ = true;
    QTimer::singleShot(0, this, [this] {
        firstFramePending_ = false;
        if (firstFrame_) return;
        flushRebuilds();
        if (root_) {
            root_->ensurePolished();
            if (root_->layout()) root_->layout()->activate();
            // Every paint of the tree runs, its text shaped and its fonts loaded, into a recording:
            // a window-sized image would be allocated and filled only to be thrown away, and the
            // window paints its own buffer once shown.
            QPicture picture;
            root_->render(&picture);
        }
        onFrame();
    });
}

void FrameScheduler::addPostFrameCallback(std::function<void()> fn, QObject* context) {
    callbacks_.push_back(Callback{std::move(fn), context, context != nullptr});
    requestFrame();
}

void FrameScheduler::requestFrame() {
    if (!firstFrame_) {
        // Without a root nothing will render a first frame: the next turn stands for it. A root
        // set before then takes its place, and its render is the first frame.
        if (!root_ && !firstFramePending_ && !standInPending_) {
            standInPending_ = true;
            QTimer::singleShot(0, this, [this] {
                standInPending_ = false;
                if (!firstFrame_ && !root_) onFrame();
            });
        }
        return;
    }
    if (frameRequested_) return;
    frameRequested_ = true;
    if (root_ && root_->isVisible()) {
        root_->update();
    } else {
        QTimer::singleShot(0, this, [this] { onFrame(); });
    }
}

bool FrameScheduler::eventFilter(QObject* watched, QEvent* event) {
    const bool frame =
        (watched == root_ && event->type() == QEvent::Paint) ||
        ((watched == root_ || watched == window_) && event->type() == QEvent::UpdateRequest);
    if (frame && firstFrame_ && frameRequested_) {
        // Callbacks run on the turn after the paint, not inside it; one frame answers them all.
        frameRequested_ = false;
        QTimer::singleShot(0, this, [this] { onFrame(); });
    }
    return QObject::eventFilter(watched, event);
}

void FrameScheduler::onFrame() {
    firstFrame_ = true;
    frameRequested_ = false;
    emit frameRendered();
    runCallbacks();
}

void FrameScheduler::runCallbacks() {
    std::vector<Callback> due;
    due.swap(callbacks_);
    for (Callback& c : due) {
        if (c.hasContext && !c.context) continue;
        c.fn();
    }
}

void FrameScheduler::scheduleRebuild(QObject* target, std::function<void()> fn) {
    // A target that goes before its rebuild runs takes its rebuild with it.
    if (!watched_.contains(target)) {
        watched_.insert(target);
        connect(target, &QObject::destroyed, this, [this, target] {
            rebuilds_.remove(target);
            watched_.remove(target);
        });
    }
    rebuilds_.insert(target, std::move(fn));
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] { flushRebuilds(); });
}

void FrameScheduler::flushRebuilds() {
    rebuildQueued_ = false;
    // A rebuild may ask for further rebuilds; those run in the same flush.
    for (int round = 0; round < 8 && !rebuilds_.isEmpty(); ++round) {
        auto pending = std::move(rebuilds_);
        rebuilds_.clear();
        for (auto it = pending.begin(); it != pending.end(); ++it) it.value()();
    }
}

}  // namespace kit
