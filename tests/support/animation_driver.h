#pragma once
// Advances Qt's animations by hand, so scroll and focus-look animations are deterministic.
//
//   AnimationDriver driver;      // installed for its lifetime; animations stand still meanwhile
//   view->animateTo(300, 300);
//   driver.advance(150);         // exactly the value at 150 ms
//   driver.finish();             // runs every animation to its end
//
// Every QAbstractAnimation of the process (QVariantAnimation, QPropertyAnimation) follows it.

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
        QCoreApplication::processEvents();
        if (!isRunning()) {
            // The driver starts on its first tick; the animations waiting for it join on the
            // next turn.
            QAnimationDriver::advance();
            QCoreApplication::processEvents();
        }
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
    void start() override {
        // Qt restarts its animation clock at zero whenever the driver starts.
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

}  // namespace support
