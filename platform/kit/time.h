#pragma once
// One facility for every delay, timer and clock reading, so the time rules of the screens
// (3 s notices, 5 s polls, 300 s cache staleness, 30 min refresh) can run fast and
// deterministically under test.
//
// Two test modes exist besides real time:
//  - a scale: a delay of d ms waits d * scale real ms and the clocks advance 1/scale times faster;
//  - manual: nothing fires until Time::advance() moves the virtual clock, which fires due timers
//    in deadline order and lets queued events (coroutine continuations) run between them.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace kit {

class Time {
  public:
    static void setScale(double scale);
    static double scale();
    static void setManual(bool manual);
    static bool isManual();
    // Manual mode only: moves the virtual clock by ms, firing every timer that falls due on the
    // way.
    static void advance(qint64 ms);

    // Wall clock: in real time the system's own, so it follows a suspend or a clock correction;
    // the scaled and manual clocks run on from the wall time at which their mode began.
    static QDateTime now();
    static qint64 monotonicMs();  // milliseconds since the facility started, time-scaled
};

class Timer : public QObject {
    Q_OBJECT
  public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setSingleShot(bool singleShot) { singleShot_ = singleShot; }
    bool isSingleShot() const { return singleShot_; }
    void setInterval(qint64 ms) { interval_ = ms; }
    qint64 interval() const { return interval_; }
    void start();
    void start(qint64 ms) {
        setInterval(ms);
        start();
    }
    void stop();
    bool isActive() const { return active_; }

  signals:
    void timeout();

  private:
    friend class TimeScheduler;
    void fire();
    qint64 interval_ = 0;
    bool singleShot_ = false;
    bool active_ = false;
    qint64 due_ = 0;        // manual mode: virtual deadline
    quint64 sequence_ = 0;  // manual mode: ties fire in start order
    QTimer* real_ = nullptr;
};

// Runs fn once after ms, unless context is destroyed first.
void singleShot(qint64 ms, QObject* context, std::function<void()> fn);

// Awaitable delay. The caller checks that its owner is still alive after the await.
QCoro::Task<> delay(qint64 ms);
// The same, ended early when owner is destroyed: the awaiting coroutine then resumes at once
// (inside the owner's destruction), finds its owner gone and finishes, so no frame is left
// suspended on a timer that will never fire, at exit least of all. After the await the caller
// touches nothing but its QPointer to the owner, which reads null by then.
QCoro::Task<> delay(qint64 ms, const QObject* owner);

}  // namespace kit
