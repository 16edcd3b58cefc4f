#pragma once
// Observable values. set() notifies only on a change (for comparable values), refresh() always.
// Views subscribe and rebuild on the next turn through FrameScheduler::scheduleRebuild, never
// synchronously inside the setter.

#include "kit/frame_scheduler.h"

#include <QObject>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace kit {

class RxNotifier : public QObject {
    Q_OBJECT
  signals:
    void changed();
};

template <class T>
class Rx {
  public:
    Rx() : notifier_(std::make_unique<RxNotifier>()) {}
    explicit Rx(T value) : value_(std::move(value)), notifier_(std::make_unique<RxNotifier>()) {}
    Rx(const Rx&) = delete;
    Rx& operator=(const Rx&) = delete;

    const T& value() const { return value_; }
    const T& operator()() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        if constexpr (std::equality_comparable<T>) {
            if (value == value_) return;
        }
        value_ = std::move(value);
        emit notifier_->changed();
    }
    Rx& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // In-place change followed by a notification.
    template <class F>
    void update(F&& mutate) {
        mutate(value_);
        emit notifier_->changed();
    }
    void refresh() { emit notifier_->changed(); }

    RxNotifier* notifier() const { return notifier_.get(); }

    // Calls fn (with no arguments) on every change while context lives.
    template <class F>
    QMetaObject::Connection listen(QObject* context, F&& fn) const {
        return QObject::connect(notifier_.get(), &RxNotifier::changed, context,
                                std::forward<F>(fn));
    }

  private:
    T value_{};
    std::unique_ptr<RxNotifier> notifier_;
};

// Rebuilds view (coalesced, next turn) whenever any of the given observables changes.
template <class... Rxs>
void rebuildOn(QObject* view, std::function<void()> rebuild, const Rxs&... observables) {
    auto schedule = [view, rebuild] { FrameScheduler::instance().scheduleRebuild(view, rebuild); };
    (observables.listen(view, schedule), ...);
}

}  // namespace kit
