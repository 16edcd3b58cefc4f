#pragma once
// Views whose painting can be made before they come into sight. A scroll view builds its items a
// cache extent beyond its viewport, but a built item is first painted in the frame that scrolls
// it in, which then lays out its text and scales its poster besides copying what stays: the
// slowest frames of a move. A view that keeps its painting as pixels (PaintCache) can fill them
// while it is still out of sight, in the idle time between frames, so that frame only copies.
//
// The scroll view that encloses such a view does the work: one view per idle step, the nearest
// to its viewport first, until none is left to draw; its timer is its own, so nothing runs once
// it is gone, and each step finds the views anew in its own subtree.

class QWidget;

namespace ui {

class PaintAhead {
  public:
    // Fills the view's kept pixels for the look it shows now; true when it drew, false when they
    // already hold that look or the look is on the move (a view whose look comes to rest asks
    // again with requestPaintAhead).
    virtual bool paintAhead() = 0;

  protected:
    ~PaintAhead() = default;
};

// The view's kept pixels no longer hold its look (a picture arrived, its scale came to rest):
// the scroll view that encloses it paints ahead again after the frame.
void requestPaintAhead(QWidget* view);

}  // namespace ui
