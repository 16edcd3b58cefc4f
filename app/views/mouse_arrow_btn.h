#pragma once
// The mouse scroll arrows over the ends of a horizontal strip. The owner positions them, shows
// or hides them and decides what a click does; the arrow keeps only its hover flag.
//
// The arrows serve the pointer alone: their node never takes the focus, so no arrow key or Tab
// lands on them (they have no focus look, and a remote reaches every card of the strip anyway).
// A click still runs the arrow's action.

#include "views/my_ink_well.h"

class MouseArrowBtn : public MyInkWell {
    Q_OBJECT
  public:
    static constexpr QRgb kHoverFill = 0x64C8C8C8;
    static constexpr QRgb kRestFill = 0x3CC8C8C8;
    static constexpr int kWidth = 30;  // logical pixels, unscaled

    // height: logical pixels, already scaled by the owner.
    MouseArrowBtn(bool left, double height, std::function<void()> onTap, QWidget* parent = nullptr);

    bool isLeft() const { return left_; }
    void setArrowHeight(double height);
    // The colour the arrow shows now.
    QRgb fill() const { return hovered() ? kHoverFill : kRestFill; }
    // The owner rebuilt: a new arrow starts idle even under the pointer.
    void resetHover();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool left_;
    bool clickArmed_ = false;
};

class MouseLeftBtn : public MouseArrowBtn {
    Q_OBJECT
  public:
    MouseLeftBtn(double height, std::function<void()> onTap, QWidget* parent = nullptr)
        : MouseArrowBtn(true, height, std::move(onTap), parent) {}
};

class MouseRightBtn : public MouseArrowBtn {
    Q_OBJECT
  public:
    MouseRightBtn(double height, std::function<void()> onTap, QWidget* parent = nullptr)
        : MouseArrowBtn(false, height, std::move(onTap), parent) {}
};
