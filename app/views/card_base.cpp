#include "views/card_base.h"

#include "kit/time.h"
#include "ui/focus/focus_types.h"
#include "ui/screen_scale.h"

#include <QPainter>

CardBase::CardBase(ui::FocusNode* node, QWidget* parent)
    : MyInkWell(node, parent),
      scale_(new views::FocusScale(
          kRestScale, kRestScale,
          [this] {
              setPaintScale(scale());
              update();
          },
          this)),
      picture_(this) {
    connect(&picture_, &ui::NetworkImage::ready, this, [this] {
        cache_.invalidate();
        update();
    });
    setPaintScale(scale());
    scale_->runTo(0.0);
}

CardBase::~CardBase() = default;

void CardBase::onFocusChanged(bool focused) {
    MyInkWell::onFocusChanged(focused);
    // The context drops the update when the card is gone before it falls due.
    kit::singleShot(kFocusDelayMs, this, [this, focused] {
        focused_ = focused;
        scale_->runTo(focused ? 1.0 : 0.0);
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
    const bool resting = scale_->resting();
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
