#pragma once
// A card's focus scale: a controller over 0 … 1 that runs forward (to 1, focused) or back (to 0,
// at rest), 100 ms for the whole way and as much less as the distance is shorter, and whose value
// maps through ease-in-out onto rest … 1.0. Each new value is handed to the card's callback.

#include <QObject>

#include <functional>

class QVariantAnimation;

namespace views {

class FocusScale : public QObject {
  public:
    static constexpr int kFullRunMs = 100;

    // The controller starts at `initial`; nothing runs until runTo.
    FocusScale(double restScale, double initial, std::function<void()> onValue, QObject* parent);

    double value() const { return value_; }
    double scale() const;
    // At either end of its run: at rest or fully focused.
    bool resting() const { return value_ <= 0.0 || value_ >= 1.0; }
    void runTo(double target);

  private:
    double rest_;
    double value_;
    std::function<void()> onValue_;
    QVariantAnimation* controller_;
};

}  // namespace views
