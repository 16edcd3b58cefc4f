#pragma once
// A horizontal strip of cards that runs right to left (the first card at the right end at offset
// 0) with the two mouse arrows over its ends. The arrows step the strip by a fixed length on the
// bounce-in curve; their visibility follows every change of the offset, whatever moved it.

#include "views/mouse_arrow_btn.h"

#include "ui/scroll/scroll_view.h"

#include <QWidget>

namespace views {

struct ArrowFlags {
    bool left = true;
    bool right = false;
    bool operator==(const ArrowFlags&) const = default;
};

// The banner strip hides the left arrow at an offset above max - 10; the card rows keep it up to
// and including max - 10. Offsets in logical pixels.
enum class ArrowRule { Banner, Row };
ArrowFlags arrowFlags(double offset, double maxOffset, ArrowRule rule);

class CardStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStepMs = 300;

    // step and arrowHeight in design units.
    CardStrip(double step, double arrowHeight, ArrowRule rule, QWidget* parent = nullptr);

    ui::ScrollView* list() const { return list_; }
    MouseLeftBtn* leftArrow() const { return left_; }
    MouseRightBtn* rightArrow() const { return right_; }
    ArrowFlags flags() const { return flags_; }
    void setArrowHeight(double designHeight);

    void stepLeft();   // later cards come in from the left
    void stepRight();  // back towards the first card

  signals:
    void flagsChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void offsetMoved();
    void placeArrows();
    ui::ScrollView* list_;
    MouseLeftBtn* left_;
    MouseRightBtn* right_;
    double step_;
    double arrowHeight_;
    ArrowRule rule_;
    ArrowFlags flags_;
};

}  // namespace views
