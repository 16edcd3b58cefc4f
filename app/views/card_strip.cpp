/*
 * Joins a reversed scrolling list with two arrows laid over its ends. A click animates the list's
 * offset, and each offset change comes back through offsetMoved, which sets the arrows anew. The
 * arrows therefore follow the offset however it was moved.
 */
#include "views/card_strip.h"

#include "ui/screen_scale.h"

namespace views {

// The start is tested first, so a strip with nothing to scroll keeps its left arrow. With a
// maxOffset of 500, offset 9 shows the left arrow, 490 both and 491 the right one.
ArrowFlags arrowFlags(double offset, double maxOffset, ArrowRule rule) {
    if (offset < 10) return {true, false};
    const bool nearEnd =
        rule == ArrowRule::Banner ? offset > maxOffset - 10 : !(offset <= maxOffset - 10);
    if (nearEnd) return {false, true};
    return {true, true};
}

CardStrip::CardStrip(double step, double arrowHeight, ArrowRule rule, QWidget* parent)
    : QWidget(parent), step_(step), arrowHeight_(arrowHeight), rule_(rule) {
    list_ = new ui::ScrollView(ui::AxisDirection::Left, this);
    left_ = new MouseLeftBtn(
        ui::w(arrowHeight), [this] { stepLeft(); }, this);
    right_ = new MouseRightBtn(
        ui::w(arrowHeight), [this] { stepRight(); }, this);
#ifdef Q_OS_ANDROID
    // Without the offset connection both arrows stay hidden here.
    flags_ = {false, false};
#else
    connect(list_, &ui::ScrollView::offsetChanged, this, &CardStrip::offsetMoved);
#endif
    left_->setVisible(flags_.left);
    right_->setVisible(flags_.right);
}

void CardStrip::setArrowHeight(double designHeight) {
    arrowHeight_ = designHeight;
    placeArrows();
}

void CardStrip::stepLeft() {
    // The offset grows towards the left, so a left step adds to it.
    list_->animateTo(list_->offset() + ui::w(step_), kStepMs,
                     ui::easingCurve(ui::ScrollCurve::BounceIn));
}

void CardStrip::stepRight() {
    list_->animateTo(list_->offset() - ui::w(step_), kStepMs,
                     ui::easingCurve(ui::ScrollCurve::BounceIn));
}

void CardStrip::offsetMoved() {
    flags_ = arrowFlags(list_->offset(), list_->maxOffset(), rule_);
    // Every change rebuilds the strip's arrows, so one under the pointer starts idle again.
    left_->resetHover();
    right_->resetHover();
    left_->setVisible(flags_.left);
    right_->setVisible(flags_.right);
    emit flagsChanged();
}

void CardStrip::resizeEvent(QResizeEvent*) {
    list_->setGeometry(rect());
    placeArrows();
}

void CardStrip::placeArrows() {
    left_->setArrowHeight(ui::w(arrowHeight_));
    right_->setArrowHeight(ui::w(arrowHeight_));
    left_->move(0, 0);
    right_->move(width() - right_->width(), 0);
    // Raised so that the list does not cover the arrows.
    left_->raise();
    right_->raise();
}

}  // namespace views
