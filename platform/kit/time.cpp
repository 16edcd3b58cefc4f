#include "kit/time.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QEventLoop>
#include <coroutine>
#include <map>
#include <memory>

namespace kit {

namespace {
struct State {
    double scale = 1.0;
    bool manual = false;
    QElapsedTimer real;
    qint64 logicalBase = 0;  // logical ms at the last scale change
    qint64 realBase = 0;     // real ms at the last scale change
    qint64 virtualNow = 0;   // manual mode
    // The scaled and manual clocks' wall time: wallBase at logical time wallLogical. Real time
    // reads the system's clock instead, so a suspend or a clock correction shows at once.
    QDateTime wallBase = QDateTime::currentDateTime();
    qint64 wallLogical = 0;
    quint64 sequence = 0;
    std::multimap<std::pair<qint64, quint64>, Timer*> queue;  // manual mode
    State() { real.start(); }
};
State& state() {
    // Never destroyed, so a timer torn down at process exit still finds it.
    static State* s = new State;
    return *s;
}
qint64 logicalNow() {
    State& s = state();
    if (s.manual) return s.virtualNow;
    return s.logicalBase + qint64(double(s.real.elapsed() - s.realBase) / s.scale);
}
bool isRealTime() {
    const State& s = state();
    return !s.manual && s.scale == 1.0;
}
// Called after a change of mode with the wall time read just before it: the clock goes on from
// there.
void rebaseWall(const QDateTime& wall) {
    State& s = state();
    s.wallBase = wall;
    s.wallLogical = logicalNow();
}
void unqueue(Timer* t) {
    auto& q = state().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (it->second == t) {
            q.erase(it);
            return;
        }
    }
}
}  // namespace

class TimeScheduler {
  public:
    static void enqueue(Timer* t) {
        State& s = state();
        t->due_ = s.virtualNow + std::max<qint64>(0, t->interval_);
        t->sequence_ = ++s.sequence;
        s.queue.emplace(std::make_pair(t->due_, t->sequence_), t);
    }
    static void fire(Timer* t) { t->fire(); }
    static qint64 due(Timer* t) { return t->due_; }
};

void Time::setScale(double scale) {
    State& s = state();
    const QDateTime wall = now();
    s.logicalBase = logicalNow();
    s.realBase = s.real.elapsed();
    s.scale = scale > 0 ? scale : 1.0;
    rebaseWall(wall);
}
double Time::scale() {
    return state().scale;
}

void Time::setManual(bool manual) {
    State& s = state();
    if (s.manual == manual) return;
    const QDateTime wall = now();
    if (manual) {
        s.virtualNow = logicalNow();
    } else {
        s.logicalBase = s.virtualNow;
        s.realBase = s.real.elapsed();
    }
    s.manual = manual;
    rebaseWall(wall);
}
bool Time::isManual() {
    return state().manual;
}

void Time::advance(qint64 ms) {
    State& s = state();
    const qint64 target = s.virtualNow + std::max<qint64>(0, ms);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!s.queue.empty() && s.queue.begin()->first.first <= target) {
        auto it = s.queue.begin();
        Timer* t = it->second;
        s.queue.erase(it);
        s.virtualNow = std::max(s.virtualNow, TimeScheduler::due(t));
        TimeScheduler::fire(t);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    s.virtualNow = target;
}

QDateTime Time::now() {
    if (isRealTime()) return QDateTime::currentDateTime();
    const State& s = state();
    return s.wallBase.addMSecs(logicalNow() - s.wallLogical);
}
qint64 Time::monotonicMs() {
    return logicalNow();
}

Timer::Timer(QObject* parent) : QObject(parent) {}
Timer::~Timer() {
    stop();
}

void Timer::start() {
    stop();
    active_ = true;
    if (Time::isManual()) {
        TimeScheduler::enqueue(this);
        return;
    }
    if (!real_) {
        real_ = new QTimer(this);
        real_->setTimerType(Qt::PreciseTimer);
        real_->setSingleShot(true);
        connect(real_, &QTimer::timeout, this, &Timer::fire);
    }
    real_->start(int(std::min<qint64>(INT_MAX, qint64(double(interval_) * Time::scale()))));
}

void Timer::stop() {
    if (!active_) return;
    active_ = false;
    if (real_) real_->stop();
    unqueue(this);
}

void Timer::fire() {
    if (!active_) return;
    if (singleShot_) {
        active_ = false;
    } else if (Time::isManual()) {
        TimeScheduler::enqueue(this);
    } else {
        real_->start(int(std::min<qint64>(INT_MAX, qint64(double(interval_) * Time::scale()))));
    }
    emit timeout();
}

void singleShot(qint64 ms, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(context);
    t->setSingleShot(true);
    t->setInterval(ms);
    QObject::connect(t, &Timer::timeout, t, [t, fn = std::move(fn)] {
        t->deleteLater();
        fn();
    });
    t->start();
}

QCoro::Task<> delay(qint64 ms) {
    auto t = std::make_unique<Timer>();
    t->setSingleShot(true);
    t->setInterval(ms);
    t->start();
    co_await qCoro(t.get(), &Timer::timeout);
}

namespace {

// Resumes the awaiting coroutine once: after the timer (through the event loop, as QCoro does,
// so the timer is never destroyed inside its own signal) or at once when the owner is destroyed.
struct OwnedDelayAwaiter {
    Timer* timer;
    const QObject* owner;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // Set once the coroutine was resumed, or its frame (and the timer with it) is gone.
        auto done = std::make_shared<bool>(false);
        auto resumeOnce = [handle, done] {
            if (*done) return;
            *done = true;
            handle.resume();
        };
        QObject::connect(timer, &QObject::destroyed, [done] { *done = true; });
        QObject::connect(timer, &Timer::timeout, timer, [resumeOnce] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), resumeOnce,
                                      Qt::QueuedConnection);
        });
        QObject::connect(owner, &QObject::destroyed, timer, resumeOnce);
        timer->start();
    }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> delay(qint64 ms, const QObject* owner) {
    if (!owner) co_return;
    Timer timer;
    timer.setSingleShot(true);
    timer.setInterval(ms);
    co_await OwnedDelayAwaiter{&timer, owner};
}

}  // namespace kit
