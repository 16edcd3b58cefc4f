#include "screens/mytest/slide_transition_page.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr QSizeF kBox(350, 100);  // logical pixels
// Half a millisecond each way is shorter than Qt's animations can run: one millisecond (their
// shortest) forward and one backward.
constexpr int kSlideCycleMs = 2;
}  // namespace

SlideTransitionPage::SlideTransitionPage(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(kSlideCycleMs);
    animation_->setKeyValueAt(0.0, 0.0);
    animation_->setKeyValueAt(0.5, 1.0);
    animation_->setKeyValueAt(1.0, 0.0);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        slide_ = v.toDouble();
        update();
    });
    animation_->start();
}

SlideTransitionPage::~SlideTransitionPage() {
    animation_->stop();
}

QRectF SlideTransitionPage::boxRect() const {
    const QPointF place = QRectF(rect()).center() - QPointF(kBox.width() / 2, kBox.height() / 2);
    return QRectF(place - QPointF(0, slide_ * kBox.height()), kBox);
}

void SlideTransitionPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(boxRect(), Qt::red);
}
