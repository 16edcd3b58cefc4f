#pragma once
// A view's own painting kept as pixels. While the key of what it shows stays the same (its
// size, its scale, its focus look, its picture), a repaint copies the pixels instead of laying
// out text, scaling the poster into its rounded clip and filling gradients again. A focus move
// repaints every card a scroll passes over, and the cards whose look did not change cost one
// copy each.
//
// The pixels are drawn into a transparent buffer at the widget's device pixel ratio with the
// widget's own coordinates, then laid over what is under the widget: source-over composes the
// same either way, so a cached paint looks like a direct one.
//
// A look that changes on every frame (a scale in motion) is drawn directly and leaves the cache
// as it was, so the card's resting look is there again when the motion ends.

#include <QPixmap>
#include <QSize>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace ui {

class PaintCache {
  public:
    // What the painting depends on besides the widget's size; any change draws anew.
    using Key = std::vector<double>;

    // Paints widget's contents with draw (given a painter in widget coordinates, no transform):
    // from the cache when its key and size still hold, else drawn into the cache and copied.
    // cacheable false, or a painter on a device that records the drawing (a picture, a
    // document): drawn straight onto p, the cache kept.
    void paint(QPainter& p, const QWidget* widget, Key key,
               const std::function<void(QPainter&)>& draw, bool cacheable = true);
    // Draws into the cache without painting, so the widget's first paint is a copy (a view out
    // of sight, drawn in idle time before a scroll brings it in); true when it drew, false when
    // the cache already holds this look or the widget has no size yet.
    bool fill(const QWidget* widget, Key key, const std::function<void(QPainter&)>& draw);
    // The next paint draws anew (the contents changed in a way the key does not show).
    void invalidate() { valid_ = false; }
    // Releases the pixels.
    void clear();

    // How often draw ran (cached or direct), for tests of what a move repaints.
    int draws() const { return draws_; }

  private:
    QPixmap pixels_;
    Key key_;
    bool valid_ = false;
    int draws_ = 0;
};

}  // namespace ui
