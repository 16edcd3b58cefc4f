#pragma once
// Advances Qt's animations by hand, so scroll and focus-look animations are deterministic.
//
//   support::AnimationDriver& driver = support::animationDriver();  // from now on, for the process
//   view->animateTo(300, 300);
//   driver.advance(150);         // exactly the value at 150 ms
//   driver.finish();             // runs every animation to its end
//
// Every QAbstractAnimation of the process (QVariantAnimation, QPropertyAnimation) follows it.
// Use the one driver of the process: Qt's animation clock does not survive replacing a driver
// whose time ran ahead of real time.

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

namespace support {

class AnimationDriver : public QAnimationDriver {
  public:
    AnimationDriver() { install(); }
    ~AnimationDriver() override { uninstall(); }

    qint64 elapsed() const override { return elapsed_; }

    // Moves the animation clock by ms. Animations started since the last call begin at the
    // current time: their queued start is delivered first.
    void advance(qint64 ms) {
        // An animation's start reaches the driver through two queued calls.
        for (int i = 0; i < 3 && !isRunning(); ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Nothing animates: Qt stopped the driver, and ticking it now would restart its clock
        // on a stale base.
        if (!isRunning()) return;
        elapsed_ += ms;
        QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }

    // Advances in frame-sized steps, as a display would.
    void run(qint64 ms, qint64 frame = 16) {
        while (ms > 0) {
            const qint64 step = ms < frame ? ms : frame;
            advance(step);
            ms -= step;
        }
    }

    // Long enough for the animations of the interface (the longest is 300 ms).
    void finish() { run(2000, 100); }

  protected:
    // Qt restarts its animation clock at zero whenever it starts the driver again.
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }
    void stop() override {
        elapsed_ = 0;
        QAnimationDriver::stop();
    }

  private:
    qint64 elapsed_ = 0;
};

// The driver of the test process, installed at the first call and kept to the end.
inline AnimationDriver& animationDriver() {
    static AnimationDriver* driver = new AnimationDriver;
    return *driver;
}

}  // namespace support
