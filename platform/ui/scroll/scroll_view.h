#pragma once
// A scrolling list along one axis, with an axis direction, padding, shrink-wrap and a built range.
//
// Two ways to fill it:
//  - items built lazily: setItemBuilder(extent, build) and setItemCount(n). An item is built while
//    its extent meets [offset - cacheExtent, offset + viewport + cacheExtent]; items that leave
//    that range are destroyed (their view state discarded, their nodes detached) and built anew
//    when they come back. Owner-kept nodes survive and attach again.
//  - every item built: addWidget(w) for small rows; each item's extent is its size hint along
//    the axis (height-for-width for vertical lists).
//
// The offset grows in the axis direction: for Left the first item stands at the right end at
// offset 0, for Up at the bottom. Items are children of contentWidget() in index order.
//
// Scrolls: jumpTo, animateTo (one animation per view; a new scroll replaces it; each step is
// clamped and an animation that reaches an end stops there) and ensureVisible, which computes
// from the current offset and leaves a running animation alone when it has nothing to do.
//
// An opaque view (autoFillBackground with an opaque brush, or Qt::WA_OpaquePaintEvent) scrolls
// by copying what stays on screen within the window's backing store, and repaints only what
// comes into view and the parts that widgets stacked above it (the window's title strip) cover.
// A view that shows through to its page repaints the whole viewport on every scroll step.
//
// Built items that keep their painting as pixels (PaintAhead) and lie out of sight are drawn
// into those pixels in idle time, one per event-loop turn, so the scroll that brings them in
// copies them; see paint_ahead.h.
//
// When the window's scale changes, the view keeps what it showed: the focused node when it is
// in view (else the item at the viewport's leading edge) stays at the same place of the
// viewport while the items take their new sizes, until the next scroll.

#include "ui/focus/focus_types.h"
#include "ui/scroll/scroll_controller.h"

#include <QEasingCurve>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace ui {

class FocusNode;

class ScrollView : public QWidget {
    Q_OBJECT
  public:
    using ExtentFn = std::function<double(int index, double crossExtent)>;
    using BuildFn = std::function<QWidget*(int index)>;

    explicit ScrollView(AxisDirection axis = AxisDirection::Down, QWidget* parent = nullptr);
    ~ScrollView() override;

    AxisDirection axis() const { return axis_; }
    void setAxis(AxisDirection axis);
    bool horizontal() const { return isHorizontal(axis_); }

    // Visual margins around the items (left, top, right, bottom), part of the scrolled content.
    void setPadding(const QMarginsF& padding);
    QMarginsF padding() const { return padding_; }
    void setSpacing(double spacing);
    double spacing() const { return spacing_; }
    // As long as the content along the axis (at most the box), placed at the box's left / top.
    void setShrinkWrap(bool shrinkWrap);
    bool shrinkWrap() const { return shrinkWrap_; }
    void setCacheExtent(double extent);
    double cacheExtent() const { return cacheExtent_; }
    // Logical pixels per wheel notch.
    void setWheelStep(double step) { wheelStep_ = step; }

    // Lazily built items. build returns a new widget, which the view owns.
    void setItemBuilder(ExtentFn extent, BuildFn build);
    // Keeps the built items below count (an appended page keeps the rows on screen).
    void setItemCount(int count);
    int itemCount() const { return int(items_.size()); }
    // Discards every built item and builds the ones in range anew.
    void rebuildItems();
    // Reads every item's extent again (their sizes changed).
    void invalidateExtents();

    // Items built for good, appended in order.
    void addWidget(QWidget* widget);

    QWidget* contentWidget() const { return content_; }
    QWidget* itemWidget(int index) const;
    bool isItemBuilt(int index) const { return itemWidget(index) != nullptr; }
    // The item's extent along the axis and its start in scroll coordinates (padding included).
    double itemStart(int index) const;
    double itemExtent(int index) const;

    double offset() const { return offset_; }
    double maxOffset() const;
    double viewportExtent() const;
    double contentExtent() const;
    bool atEdge() const;

    // Stops a running animation and moves to offset (clamped).
    void jumpTo(double offset);
    // Animates from the current offset towards target (not clamped up front: a target past an end
    // runs along its curve and stops at the end). Nothing happens when the clamped target is the
    // current offset. ms <= 0 jumps.
    void animateTo(double target, int ms,
                   const QEasingCurve& curve = easingCurve(ScrollCurve::Ease));
    bool isAnimating() const;
    void stopAnimation();

    // The offset that places rect (window coordinates) by the alignment rule; the current offset
    // when there is nothing to do.
    double revealOffset(const QRectF& rectInWindow, double alignment, AlignmentPolicy policy) const;
    // Scrolls to revealOffset; true when a scroll was started (or a jump made).
    bool ensureVisible(const QRectF& rectInWindow, double alignment, AlignmentPolicy policy, int ms,
                       ScrollCurve curve = ScrollCurve::Ease);

    void setController(ScrollController* controller);
    ScrollController* controller() const { return controller_; }

    // Draws the built items out of sight that want it ahead of their first paint, one per turn
    // of the event loop from the next on (paint_ahead.h).
    void schedulePaintAhead();

    // The nearest scroll view that encloses widget (widget itself excluded), or nullptr.
    static ScrollView* of(const QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

  signals:
    void offsetChanged(double offset);
    // The content or viewport extent changed.
    void metricsChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Item {
        double start = 0;
        double extent = 0;
        QPointer<QWidget> widget;
    };
    double boxExtent() const;
    double crossExtent() const;
    double crossExtentFor(int width, int height) const;
    double leadingPadding() const;
    double trailingPadding() const;
    double measure(int index, double cross) const;
    double contentExtentFor(double cross) const;
    void ensureExtents() const;
    void setOffsetInternal(double offset);
    void relayout();
    void relayoutOnce();
    QRect contentGeometry() const;
    void placeContent();
    // placeContent for a change of the offset alone: by a copy where the view allows one.
    void moveContent();
    bool copiesOnScroll() const;

    // What visible widgets stacked above this view cover of it, in its coordinates.
    QRegion coveredRegion() const;
    void placeItem(int index);
    void updateBuiltRange();
    void discard(Item& item);
    void paintAheadStep();
    QRectF contentRectInWindow() const;
    // A rectangle's leading edge in scroll coordinates (padding included).
    double leadingOf(const QRectF& rectInWindow) const;
    void captureAnchor();
    double anchoredOffset();

    AxisDirection axis_;
    QMarginsF padding_;
    double spacing_ = 0;
    bool shrinkWrap_ = false;
    double cacheExtent_ = 250;
    double wheelStep_ = 100;
    ExtentFn extentFn_;
    BuildFn buildFn_;
    bool lazy_ = false;
    mutable std::vector<Item> items_;
    mutable bool extentsDirty_ = true;
    mutable double measuredCross_ = -1;
    mutable double contentExtent_ = 0;
    double offset_ = 0;
    double lastViewport_ = -1;
    double lastContent_ = -1;
    QWidget* content_;
    QVariantAnimation* animation_ = nullptr;
    QTimer* paintAhead_ = nullptr;
    QPointer<ScrollController> controller_;
    bool inRelayout_ = false;
    bool relayoutAgain_ = false;
    bool building_ = false;
    bool buildAgain_ = false;

    // A point of one item and where it stood, both as fractions, so they hold under any scale.
    struct Anchor {
        int index = -1;
        double inItem = 0;      // of the item's extent
        double inViewport = 0;  // of the viewport's extent
    };
    std::optional<Anchor> anchor_;
};

// ensure visible (a, p, d) over every scroll view that encloses node, innermost first, each with
// the node's rectangle taken at the call.
void ensureVisible(FocusNode* node, double alignment, AlignmentPolicy policy, int ms,
                   ScrollCurve curve = ScrollCurve::Ease);
void ensureVisible(QWidget* widget, const QRectF& rectInWindow, double alignment,
                   AlignmentPolicy policy, int ms, ScrollCurve curve = ScrollCurve::Ease);

}  // namespace ui
