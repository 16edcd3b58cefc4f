#include "views/card_base.h"

#include "kit/time.h"
#include "ui/focus/focus_types.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QVariantAnimation>

CardBase::CardBase(ui::FocusNode* node, QWidget* parent) : MyInkWell(node, parent), picture_(this) {
    _scaleAnimationController = new QVariantAnimation(this);
    connect(_scaleAnimationController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toDouble()); });
    connect(&picture_, &ui::NetworkImage::ready, this, [this] {
        cache_.invalidate();
        update();
    });
    setPaintScale(scale());
    runController(0.0);
}

CardBase::~CardBase() = default;

double CardBase::scale() const {
    static const QEasingCurve curve = ui::easingCurve(ui::ScrollCurve::EaseInOut);
    return kRestScale + (1.0 - kRestScale) * curve.valueForProgress(value_);
}

void CardBase::setValue(double value) {
    value_ = value;
    setPaintScale(scale());
    update();
}

void CardBase::runController(double target) {
    _scaleAnimationController->stop();
    const double distance = std::abs(target - value_);
    if (distance <= 0) return;
    _scaleAnimationController->setStartValue(value_);
    _scaleAnimationController->setEndValue(target);
    _scaleAnimationController->setDuration(std::max(1, int(kScaleMs * distance)));
    _scaleAnimationController->start();
}

void CardBase::onFocusChanged(bool focused) {
    MyInkWell::onFocusChanged(focused);
    // The context drops the update when the card is gone before it falls due.
    kit::singleShot(kFocusDelayMs, this, [this, focused] {
        focused_ = focused;
        runController(focused ? 1.0 : 0.0);
        update();
    });
}

void CardBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPointF c = QRectF(rect()).center();
    const double s = scale();
    auto scaled = [c, s](QPainter& on) {
        on.setRenderHint(QPainter::Antialiasing);
        on.translate(c);
        on.scale(s, s);
        on.translate(-c);
    };
    // At rest and fully focused the card looks the same from frame to frame; the scale in
    // between is drawn directly.
    const bool resting = value_ <= 0.0 || value_ >= 1.0;
    cache_.paint(
        p, this, {s, focused_ ? 1.0 : 0.0, ui::w(1000)},
        [this, &scaled](QPainter& cp) {
            scaled(cp);
            paintCard(cp);
        },
        resting);
    scaled(p);
    paintOverlays(p);
}
