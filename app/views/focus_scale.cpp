/*
 * Animates a value towards a target and maps it through an easing curve to a scale.
 */
#include "views/focus_scale.h"

#include "ui/focus/focus_types.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace views {

FocusScale::FocusScale(double restScale, double initial, std::function<void()> onValue,
                       QObject* parent)
    : QObject(parent),
      rest_(restScale),
      value_(initial),
      onValue_(std::move(onValue)),
      controller_(new QVariantAnimation(this)) {
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        onValue_();
    });
}

double FocusScale::scale() const {
    static const QEasingCurve curve = ui::easingCurve(ui::ScrollCurve::EaseInOut);
    return rest_ + (1.0 - rest_) * curve.valueForProgress(value_);
}

void FocusScale::runTo(double target) {
    // Stopping first and starting from the current value lets a reversal go on without a jump.
    // Going back from 0.4 to 0 takes 40 ms.
    controller_->stop();
    const double distance = std::abs(target - value_);
    if (distance <= 0) return;
    controller_->setStartValue(value_);
    controller_->setEndValue(target);
    // At least 1 ms, since a tiny distance would round down to 0.
    controller_->setDuration(std::max(1, int(kFullRunMs * distance)));
    controller_->start();
}

}  // namespace views
