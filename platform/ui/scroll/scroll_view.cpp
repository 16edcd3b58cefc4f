/*
 * Lays a row of item widgets out along one axis inside content_ and scrolls by moving content_
 * under the view. Changes to items, padding, size or mode end in relayout(), which measures when
 * the cache is stale, fixes the offset, places everything, builds the lazy items in range and then
 * signals. Scrolling takes the shorter path through setOffsetInternal(), which moves content_ and
 * leaves the placed items alone. Both paths share offset_, the cached extents and the limit from
 * maxOffset(). An anchor captured before a window size change overrides offset_ in each relayout
 * until jumpTo() or animateTo() drops it.
 */
#include "ui/scroll/scroll_view.h"

#include "ui/focus/focus_manager.h"
#include "ui/focus/focus_node.h"
#include "ui/paint_ahead.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"

#include <QChildEvent>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Offsets closer than this count as equal, so rounding noise starts no scroll and emits no offset
// signal.
constexpr double kEpsilon = 1e-6;
// Every position goes through this one rounding, so equal coordinates land on the same pixel
// wherever they are used.
int edge(double v) {
    return int(std::lround(v));
}
}  // namespace

ScrollView::ScrollView(AxisDirection axis, QWidget* parent)
    : QWidget(parent), axis_(axis), content_(new QWidget(this)) {
    setFocusPolicy(Qt::NoFocus);
    content_->setFocusPolicy(Qt::NoFocus);
    // The filter sees layout requests and removed children of content_, which keep the addWidget
    // mode's list up to date.
    content_->installEventFilter(this);
    // The anchor has to be taken before the change, while offsets, extents and widget positions
    // still describe the old size.
    connect(&Screen::notifier(), &ScreenNotifier::windowSizeAboutToChange, this,
            [this] { captureAnchor(); });
}

ScrollView::~ScrollView() {
    // The filter goes first, so nothing that happens to content_ during teardown comes back into
    // eventFilter().
    content_->removeEventFilter(this);
    stopAnimation();
    if (controller_) controller_->detachView(this);
    // The items go first, while the view that lays them out is still whole.
    delete content_;
    // relayout(), captureAnchor() and paintAheadStep() test this pointer and return early once it
    // is null.
    content_ = nullptr;
}

void ScrollView::setAxis(AxisDirection axis) {
    if (axis_ == axis) return;
    axis_ = axis;
    // The axis decides which padding leads and whether width or height is the cross extent, so the
    // old measurements no longer hold.
    invalidateExtents();
}

void ScrollView::setPadding(const QMarginsF& padding) {
    padding_ = padding;
    invalidateExtents();
}

void ScrollView::setSpacing(double spacing) {
    spacing_ = spacing;
    invalidateExtents();
}

void ScrollView::setShrinkWrap(bool shrinkWrap) {
    if (shrinkWrap_ == shrinkWrap) return;
    shrinkWrap_ = shrinkWrap;
    // Shrink-wrap changes the size hint and the viewport extent but not the items' extents, so the
    // cache stays valid and a relayout is enough.
    updateGeometry();
    relayout();
}

void ScrollView::setCacheExtent(double extent) {
    cacheExtent_ = std::max(0.0, extent);
    relayout();
}

// Switches the view to lazy mode, and nothing here switches it back. An already lazy list keeps
// its count and loses its widgets; a list filled by addWidget is emptied, so setItemCount() has to
// follow. Called before this method, setItemCount() does nothing.
void ScrollView::setItemBuilder(ExtentFn extent, BuildFn build) {
    for (Item& item : items_) discard(item);
    anchor_.reset();
    // Items handed over by addWidget are the caller's rows of the other mode: they go.
    if (!lazy_) items_.clear();
    extentFn_ = std::move(extent);
    buildFn_ = std::move(build);
    lazy_ = true;
    invalidateExtents();
}

void ScrollView::setItemCount(int count) {
    if (!lazy_) return;
    count = std::max(0, count);
    const int old = int(items_.size());
    // Discarded before the resize, because dropping an Item drops only its pointer and would leave
    // the widget showing in content_. Going from 80 to 50 discards items 50 to 79; going from 50
    // to 80 keeps the first 50 widgets.
    for (int i = count; i < old; ++i) discard(items_[size_t(i)]);
    items_.resize(size_t(count));
    invalidateExtents();
}

// Extents are not read again here; when sizes changed too, invalidateExtents() is the call to
// make.
void ScrollView::rebuildItems() {
    if (!lazy_) return;
    for (Item& item : items_) discard(item);
    relayout();
}

void ScrollView::invalidateExtents() {
    extentsDirty_ = true;
    if (shrinkWrap_) updateGeometry();
    relayout();
}

void ScrollView::addWidget(QWidget* widget) {
    // A lazy list takes widgets only from its builder, so the call is ignored there and the caller
    // keeps the widget.
    if (!widget || lazy_) return;
    widget->setParent(content_);
    Item item;
    item.widget = widget;
    items_.push_back(item);
    // Giving a widget a new parent hides it, so it has to be shown explicitly.
    widget->show();
    invalidateExtents();
}

// Null stands for an index out of range as well as for an item that is not built or whose widget
// is gone.
QWidget* ScrollView::itemWidget(int index) const {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    return items_[size_t(index)].widget;
}

double ScrollView::itemStart(int index) const {
    // Although const, this may measure the whole list, since the cached extents are mutable and
    // filled on demand.
    ensureExtents();
    if (index < 0 || index >= int(items_.size())) return 0;
    return items_[size_t(index)].start;
}

double ScrollView::itemExtent(int index) const {
    ensureExtents();
    if (index < 0 || index >= int(items_.size())) return 0;
    return items_[size_t(index)].extent;
}

// --- metrics ---

double ScrollView::boxExtent() const {
    return horizontal() ? width() : height();
}

double ScrollView::crossExtentFor(int w, int h) const {
    const double cross = horizontal() ? h - padding_.top() - padding_.bottom()
                                      : w - padding_.left() - padding_.right();
    // Paddings wider than the box give 0, not a negative extent. A vertical view 400 wide with 16
    // on both sides gives 368.
    return std::max(0.0, cross);
}

double ScrollView::crossExtent() const {
    return crossExtentFor(width(), height());
}

// The padding at the end where offset 0 lies: for Up that is the bottom one, for Left the right
// one.
double ScrollView::leadingPadding() const {
    switch (axis_) {
        case AxisDirection::Down:
            return padding_.top();
        case AxisDirection::Up:
            return padding_.bottom();
        case AxisDirection::Right:
            return padding_.left();
        case AxisDirection::Left:
            return padding_.right();
    }
    return 0;
}

double ScrollView::trailingPadding() const {
    switch (axis_) {
        case AxisDirection::Down:
            return padding_.bottom();
        case AxisDirection::Up:
            return padding_.top();
        case AxisDirection::Right:
            return padding_.right();
        case AxisDirection::Left:
            return padding_.left();
    }
    return 0;
}

// The extent of one item along the axis, never negative in lazy mode and 0 without an extent
// function. For widgets a fixed size wins; otherwise the height for the given width or the size
// hint counts, with the minimum size as floor. An item whose widget was deleted measures 0.
double ScrollView::measure(int index, double cross) const {
    if (lazy_) return extentFn_ ? std::max(0.0, extentFn_(index, cross)) : 0.0;
    QWidget* w = items_[size_t(index)].widget;
    if (!w) return 0;
    if (horizontal()) {
        if (w->minimumWidth() == w->maximumWidth()) return w->minimumWidth();
        return std::max(w->sizeHint().width(), w->minimumWidth());
    }
    if (w->minimumHeight() == w->maximumHeight()) return w->minimumHeight();
    if (w->hasHeightForWidth()) return std::max(w->heightForWidth(edge(cross)), w->minimumHeight());
    return std::max(w->sizeHint().height(), w->minimumHeight());
}

// The same sum as in ensureExtents(), but nothing is stored, so size hints can ask about a width
// the view does not have yet. The two loops must stay in step. Paddings of 8 and 8, three items of
// 40 and spacing 10 give 8 + 40 + 10 + 40 + 10 + 40 + 8 = 156.
double ScrollView::contentExtentFor(double cross) const {
    double pos = leadingPadding();
    const int n = int(items_.size());
    for (int i = 0; i < n; ++i) {
        pos += measure(i, cross);
        if (i + 1 < n) pos += spacing_;
    }
    return pos + trailingPadding();
}

void ScrollView::ensureExtents() const {
    const double cross = crossExtent();
    // Extents may depend on the cross extent, so a change of it forces a new measurement, while a
    // resize along the axis alone reuses the cache.
    if (!extentsDirty_ && measuredCross_ == cross) return;
    double pos = leadingPadding();
    const int n = int(items_.size());
    for (int i = 0; i < n; ++i) {
        Item& item = items_[size_t(i)];
        item.start = pos;
        // The extent function runs while the cache is still marked stale, so it must not ask this
        // view for extents or limits: that would start the measuring over.
        item.extent = measure(i, cross);
        pos += item.extent;
        // Spacing stands between items only, not after the last. With a leading padding of 8,
        // extents of 40 and spacing 10 the starts are 8, 58 and 108.
        if (i + 1 < n) pos += spacing_;
    }
    contentExtent_ = pos + trailingPadding();
    measuredCross_ = cross;
    extentsDirty_ = false;
}

double ScrollView::contentExtent() const {
    ensureExtents();
    return contentExtent_;
}

double ScrollView::viewportExtent() const {
    const double box = boxExtent();
    // With a box of 600 and content of 156, a shrink-wrapped view has a viewport of 156; otherwise
    // it is 600.
    return shrinkWrap_ ? std::min(contentExtent(), box) : box;
}

double ScrollView::maxOffset() const {
    // Content of 1000 in a viewport of 600 can scroll by 400; content that fits cannot scroll at
    // all.
    return std::max(0.0, contentExtent() - viewportExtent());
}

bool ScrollView::atEdge() const {
    // True at either end, and so also whenever the content fits.
    return offset_ <= kEpsilon || offset_ >= maxOffset() - kEpsilon;
}

// --- layout ---

void ScrollView::relayout() {
    if (!content_) return;
    // Builders, resized widgets and signal handlers can ask for a layout while one is running. The
    // request is only noted, and the outer loop runs another round once the current one is
    // finished.
    if (inRelayout_) {
        relayoutAgain_ = true;
        return;
    }
    inRelayout_ = true;
    // The limit ends the loop even if a handler asks for a new layout in every round.
    for (int round = 0; round < 8; ++round) {
        relayoutAgain_ = false;
        relayoutOnce();
        if (!relayoutAgain_) break;
    }
    inRelayout_ = false;
}

void ScrollView::relayoutOnce() {
    ensureExtents();
    // With an anchor the offset is worked out from the new extents in every layout, so the
    // anchored point holds through several size changes in a row.
    const double wanted = anchor_ ? anchoredOffset() : offset_;
    const double clamped = std::clamp(wanted, 0.0, maxOffset());
    const bool moved = std::abs(clamped - offset_) > kEpsilon;
    offset_ = clamped;
    // content_ and the built items are placed before new items are built and signals go out, so
    // listeners find the new geometry.
    placeContent();
    for (int i = 0; i < int(items_.size()); ++i) {
        if (items_[size_t(i)].widget) placeItem(i);
    }
    if (lazy_) updateBuiltRange();
    const double v = viewportExtent();
    if (v != lastViewport_ || contentExtent_ != lastContent_) {
        // Stored before the signals, so a further round reports only a further change. The
        // starting values of -1 make the first layout report.
        lastViewport_ = v;
        lastContent_ = contentExtent_;
        emit metricsChanged();
        if (controller_) emit controller_->metricsChanged();
    }
    if (moved) {
        emit offsetChanged(offset_);
        if (controller_) emit controller_->offsetChanged(offset_);
    }
}

QRect ScrollView::contentGeometry() const {
    const double v = viewportExtent();
    const int c = edge(contentExtent_);
    switch (axis_) {
        case AxisDirection::Down:
            return QRect(0, -edge(offset_), width(), c);
        case AxisDirection::Up:
            // For Up and Left the far edge of the content is pinned. With a viewport of 600 and
            // content of 1000, offset 0 puts the top at -400, so the bottoms meet, and offset 100
            // puts it at -300.
            return QRect(0, edge(v + offset_) - c, width(), c);
        case AxisDirection::Right:
            return QRect(-edge(offset_), 0, c, height());
        case AxisDirection::Left:
            return QRect(edge(v + offset_) - c, 0, c, height());
    }
    return {};
}

void ScrollView::placeContent() {
    content_->setGeometry(contentGeometry());
}

// Copying needs an opaque background: the pixels of a see-through view also hold what lies behind
// it, which does not move along.
bool ScrollView::copiesOnScroll() const {
    if (!isVisible()) return false;
    if (testAttribute(Qt::WA_OpaquePaintEvent)) return true;
    if (!autoFillBackground()) return false;
    const QBrush& brush = palette().brush(backgroundRole());
    return brush.style() != Qt::NoBrush && brush.isOpaque();
}

QRegion ScrollView::coveredRegion() const {
    QRegion covered;
    const QWidget* top = window();
    const QPoint origin = mapTo(top, QPoint(0, 0));
    // Climbs from the view to its window, since a widget above any ancestor can cover the view
    // too.
    for (const QWidget* w = this; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        bool above = false;
        for (QObject* child : w->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || sibling->isWindow() || !sibling->isVisible()) continue;
            if (!above) {
                // Children are listed from bottom to top, so only the siblings that come after w
                // lie over it.
                above = sibling == w;
                continue;
            }
            const QRegion mask = sibling->mask();
            const QRegion shape = mask.isEmpty() ? QRegion(sibling->rect()) : mask;
            covered += shape.translated(sibling->mapTo(top, QPoint(0, 0)) - origin);
        }
    }
    // Cut to the view, because the widgets above may reach far beyond it.
    return covered & rect();
}

void ScrollView::moveContent() {
    const QRect target = contentGeometry();
    const QPoint delta = target.topLeft() - content_->pos();
    // A changed size needs a real layout of content_, and a view that cannot copy takes Qt's
    // ordinary move and repaint.
    if (target.size() != content_->size() || delta.isNull() || !copiesOnScroll()) {
        content_->setGeometry(target);
        return;
    }
    // Qt copies a moved widget's pixels only when nothing lies over it; the window's title strip
    // lies over the top of most pages, so it would repaint the whole viewport on every step.
    // The content moves without marking anything, then the view scrolls its pixels itself where
    // nothing covers them and repaints the covered rest, where the copy would carry the pixels of
    // what lies above.
    content_->setAttribute(Qt::WA_UpdatesDisabled, true);
    content_->move(target.topLeft());
    content_->setAttribute(Qt::WA_UpdatesDisabled, false);
    const QRegion open = QRegion(rect()) - coveredRegion();
    QRect copied;
    for (const QRect& r : open) {
        // One rectangle is copied, so the largest uncovered one is picked. The areas are compared
        // in 64 bits so that the products cannot overflow.
        if (qint64(r.width()) * r.height() > qint64(copied.width()) * copied.height()) copied = r;
    }
    // What cannot be copied (or is not copied after all: Qt repaints it then) is painted anew.
    if (!copied.isEmpty()) scroll(delta.x(), delta.y(), copied);
    const QRegion rest = QRegion(rect()) - copied;
    if (!rest.isEmpty()) update(rest);
}

void ScrollView::placeItem(int index) {
    const Item& item = items_[size_t(index)];
    if (!item.widget) return;
    const int c = edge(contentExtent_);
    // Cell boundaries are rounded, not sizes, so neighbours share their edges.
    int a = edge(item.start), b = edge(item.start + item.extent);
    if (axis_ == AxisDirection::Left || axis_ == AxisDirection::Up) {
        // Mirrored after rounding, so shared edges stay shared: in content of 100, an item from 10
        // to 30 lands at 70 to 90.
        const int a2 = c - b, b2 = c - a;
        a = a2;
        b = b2;
    }
    const double cross = crossExtent();
    if (horizontal()) {
        const int top = edge(padding_.top()), bottom = edge(padding_.top() + cross);
        item.widget->setGeometry(a, top, b - a, bottom - top);
    } else {
        const int left = edge(padding_.left()), right = edge(padding_.left() + cross);
        item.widget->setGeometry(left, a, right - left, b - a);
    }
}

void ScrollView::updateBuiltRange() {
    if (!buildFn_) return;
    if (building_) {
        // A builder changed the list or its offset: go over the range again when it returns.
        buildAgain_ = true;
        return;
    }
    building_ = true;
    int rounds = 0;
    do {
        buildAgain_ = false;
        // Offset 300, viewport 600 and cache 250 give the range 50 to 1150.
        const double lo = offset_ - cacheExtent_;
        const double hi = offset_ + viewportExtent() + cacheExtent_;
        for (int i = 0; i < int(items_.size()); ++i) {
            const Item& item = items_[size_t(i)];
            // An item without extent has no length to overlap the range, so its position is tested
            // instead, with both limits included.
            const bool inRange = item.extent > 0
                                     ? (item.start + item.extent > lo && item.start < hi)
                                     : (item.start >= lo && item.start <= hi);
            if (!inRange) {
                discard(items_[size_t(i)]);
                continue;
            }
            if (item.widget) continue;
            // The builder may call back into this view and resize the list, so from here on the
            // item is looked up by index again. A null result leaves the item empty, and the next
            // pass asks for it again.
            QWidget* w = buildFn_(i);
            if (!w) continue;
            if (i >= int(items_.size()) || items_[size_t(i)].widget) {
                // The list shrank, or the item was built meanwhile.
                delete w;
                continue;
            }
            w->setParent(content_);
            items_[size_t(i)].widget = w;
            placeItem(i);
            // Children stay in index order: tree order is data order.
            for (int j = i + 1; j < int(items_.size()); ++j) {
                if (QWidget* next = items_[size_t(j)].widget) {
                    w->stackUnder(next);
                    break;
                }
            }
            // Shown only after it is placed and stacked, so it does not appear at a wrong position
            // first.
            w->show();
            schedulePaintAhead();
        }
    } while (buildAgain_ && ++rounds < 8);
    building_ = false;
}

void ScrollView::discard(Item& item) {
    QWidget* w = item.widget;
    // Cleared before hide(), so code that runs because of the hiding already finds the item
    // unbuilt.
    item.widget.clear();
    if (!w) return;
    // Hidden at once (no longer a candidate), deleted after the event: the item may be the one
    // whose handler is running.
    w->hide();
    w->deleteLater();
}

void ScrollView::schedulePaintAhead() {
    if (!paintAhead_) {
        paintAhead_ = new QTimer(this);
        paintAhead_->setSingleShot(true);
        // A zero interval fires once the event loop has handled what is waiting. Calls made while
        // the timer is pending share that one turn.
        paintAhead_->setInterval(0);
        connect(paintAhead_, &QTimer::timeout, this, [this] { paintAheadStep(); });
    }
    if (!paintAhead_->isActive()) paintAhead_->start();
}

void ScrollView::paintAheadStep() {
    if (!content_ || !isVisible()) return;
    // The candidates out of sight, nearest to the viewport first; a nested list does its own.
    const QRect viewport = rect();
    std::vector<std::pair<int, QWidget*>> ahead;
    // Walks the widget tree below content_ with an explicit stack. A PaintAhead widget is
    // collected and not searched further.
    std::vector<QWidget*> pending{content_};
    while (!pending.empty()) {
        QWidget* parent = pending.back();
        pending.pop_back();
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isHidden() || qobject_cast<ScrollView*>(w)) continue;
            if (!dynamic_cast<PaintAhead*>(w)) {
                pending.push_back(w);
                continue;
            }
            if (!w->visibleRegion().isEmpty()) continue;  // its own paint is due
            const QRect r(w->mapTo(this, QPoint(0, 0)), w->size());
            // The gap to the viewport along each direction, 0 where they overlap. With a viewport
            // bottom at 599, a widget whose top is at 700 has dy 101.
            const int dx = std::max({0, viewport.left() - r.right(), r.left() - viewport.right()});
            const int dy = std::max({0, viewport.top() - r.bottom(), r.top() - viewport.bottom()});
            ahead.emplace_back(dx + dy, w);
        }
    }
    std::stable_sort(ahead.begin(), ahead.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, w] : ahead) {
        // One view a turn, so a key that comes meanwhile waits for one view at most.
        if (dynamic_cast<PaintAhead*>(w)->paintAhead()) {
            // True from paintAhead() uses up this turn. The next one gathers the candidates
            // afresh, so no widget pointer is kept between turns. When every candidate returns
            // false, the timer rests until schedulePaintAhead() is called again.
            paintAhead_->start();
            return;
        }
    }
}

QRectF ScrollView::contentRectInWindow() const {
    const QPoint p = content_->mapTo(window(), QPoint(0, 0));
    return QRectF(QPointF(p), QSizeF(content_->size()));
}

// content_ already sits at the scrolled position, so the distance from its leading edge is a
// scroll coordinate. For Down, content at -50 in the window and a rectangle at 200 give 250.
double ScrollView::leadingOf(const QRectF& rect) const {
    const QRectF content = contentRectInWindow();
    switch (axis_) {
        case AxisDirection::Down:
            return rect.top() - content.top();
        case AxisDirection::Up:
            return content.bottom() - rect.bottom();
        case AxisDirection::Right:
            return rect.left() - content.left();
        case AxisDirection::Left:
            return content.right() - rect.right();
    }
    return 0;
}

void ScrollView::captureAnchor() {
    anchor_.reset();
    if (items_.empty() || !content_) return;
    ensureExtents();
    double offset = offset_;
    if (isAnimating()) {
        // A scroll under way is kept by where it was going.
        offset = std::clamp(animation_->endValue().toDouble(), 0.0, maxOffset());
        // Stopped so that no later step pulls the view towards a target measured at the old size.
        stopAnimation();
    }
    const double viewport = viewportExtent();
    Anchor anchor;
    double point = offset;
    FocusNode* node = FocusManager::instance().primaryFocus();
    QWidget* host = node ? node->host() : nullptr;
    if (host && content_->isAncestorOf(host)) {
        const double leading = leadingOf(node->rect());
        // The focused node serves as anchor only if its leading edge is in view; otherwise the
        // view would hold on to something the user does not see.
        if (leading >= offset - kEpsilon && leading <= offset + viewport + kEpsilon) {
            for (int i = 0; i < int(items_.size()); ++i) {
                QWidget* w = items_[size_t(i)].widget;
                if (w && (w == host || w->isAncestorOf(host))) {
                    anchor.index = i;
                    point = leading;
                    break;
                }
            }
        }
    }
    if (anchor.index < 0) {
        // The last item is the fallback when the offset lies past the end of every item, as in the
        // trailing padding.
        anchor.index = int(items_.size()) - 1;
        for (int i = 0; i < int(items_.size()); ++i) {
            const Item& item = items_[size_t(i)];
            if (item.start + item.extent > offset + kEpsilon) {
                anchor.index = i;
                break;
            }
        }
    }
    const Item& item = items_[size_t(anchor.index)];
    // The fraction may fall outside 0 to 1 when the point lies in padding or spacing: offset 0
    // before an item that starts at 8 with extent 40 gives -0.2. An item without extent uses 0 to
    // avoid the division.
    anchor.inItem = item.extent > 0 ? (point - item.start) / item.extent : 0;
    anchor.inViewport = viewport > 0 ? (point - offset) / viewport : 0;
    anchor_ = anchor;
}

// Turns the stored fractions back into an offset. A point at 250 in an item from 200 to 300, seen
// at offset 150 in a viewport of 500, is stored as 0.5 and 0.2. With everything doubled, the point
// is 400 + 0.5 * 200 = 500 and the offset 500 - 0.2 * 1000 = 300.
double ScrollView::anchoredOffset() {
    if (!anchor_ || anchor_->index >= int(items_.size())) {
        // The list has become shorter than the anchor's index, so the current offset stands.
        anchor_.reset();
        return offset_;
    }
    const Item& item = items_[size_t(anchor_->index)];
    const double point = item.start + anchor_->inItem * item.extent;
    return point - anchor_->inViewport * viewportExtent();
}

// --- scrolling ---

void ScrollView::setOffsetInternal(double offset) {
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    if (std::abs(clamped - offset_) <= kEpsilon) return;
    offset_ = clamped;
    // Items keep their places inside content_, so moving it is enough. Signals follow the move and
    // the building, so handlers see the finished state.
    moveContent();
    if (lazy_) updateBuiltRange();
    emit offsetChanged(offset_);
    if (controller_) emit controller_->offsetChanged(offset_);
}

void ScrollView::jumpTo(double offset) {
    // A kept anchor would pull the view back at the next relayout, and a running animation would
    // overwrite the jump at its next step.
    anchor_.reset();
    stopAnimation();
    setOffsetInternal(offset);
}

void ScrollView::animateTo(double target, int ms, const QEasingCurve& curve) {
    anchor_.reset();
    const double clamped = std::clamp(target, 0.0, maxOffset());
    if (std::abs(clamped - offset_) <= kEpsilon) return;
    if (ms <= 0) {
        jumpTo(clamped);
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Values that arrive while the animation is not running, such as during the setup
            // below, must not move the view.
            if (animation_->state() != QAbstractAnimation::Running) return;
            const double v = value.toDouble();
            // The limit is asked for at every step, since items can be added or resized during the
            // scroll.
            const double clampedValue = std::clamp(v, 0.0, maxOffset());
            setOffsetInternal(clampedValue);
            // A scroll that aims past an end stops there.
            if (std::abs(clampedValue - v) > kEpsilon) animation_->stop();
        });
    }
    animation_->stop();
    animation_->setStartValue(offset_);
    // The unclamped target keeps the speed of the curve. From 900 towards 1500 with a limit of
    // 1000, the view reaches 1000 early and the step handler stops it there.
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->setEasingCurve(curve);
    animation_->start();
}

bool ScrollView::isAnimating() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void ScrollView::stopAnimation() {
    if (animation_) animation_->stop();
}

// Computes the target without scrolling. The result always lies within the scroll limits, so a
// rectangle near an end may not get the exact alignment asked for.
double ScrollView::revealOffset(const QRectF& rect, double alignment,
                                AlignmentPolicy policy) const {
    ensureExtents();
    const double leading = leadingOf(rect);
    const double extent = horizontal() ? rect.width() : rect.height();
    const double v = viewportExtent();
    const double max = maxOffset();
    const bool beforeStart = leading < offset_ - kEpsilon;
    const bool beyondEnd = leading + extent > offset_ + v + kEpsilon;
    double target = offset_;
    switch (policy) {
        case AlignmentPolicy::Explicit:
            // Alignment 0 puts the leading edge at the viewport's start, 1 the trailing edge at
            // its end. For a rectangle at 700 with extent 50 and a viewport of 600, 0.5 gives 700
            // - 550 * 0.5 = 425.
            target = leading - (v - extent) * alignment;
            break;
        case AlignmentPolicy::KeepVisibleAtEnd:
            // At offset 0 with a viewport of 600, a rectangle from 700 to 750 gives 150, the
            // smallest scroll that shows its end.
            if (beyondEnd) target = leading + extent - v;
            break;
        case AlignmentPolicy::KeepVisibleAtStart:
            if (beforeStart) target = leading;
            break;
        case AlignmentPolicy::Reveal:
            // The start is tested first, so a rectangle that sticks out at both ends is aligned by
            // its leading edge.
            if (beforeStart)
                target = leading;
            else if (beyondEnd)
                target = leading + extent - v;
            break;
    }
    return std::clamp(target, 0.0, max);
}

bool ScrollView::ensureVisible(const QRectF& rect, double alignment, AlignmentPolicy policy, int ms,
                               ScrollCurve curve) {
    const double target = revealOffset(rect, alignment, policy);
    // Nothing to do leaves a running scroll alone.
    if (std::abs(target - offset_) <= kEpsilon) return false;
    if (ms <= 0)
        jumpTo(target);
    else
        animateTo(target, ms, easingCurve(curve));
    return true;
}

void ScrollView::setController(ScrollController* controller) {
    if (controller_ == controller) return;
    // Detached first, so the old controller no longer counts or moves this view.
    if (controller_) controller_->detachView(this);
    controller_ = controller;
    if (controller_) controller_->attachView(this);
}

ScrollView* ScrollView::of(const QWidget* widget) {
    // The search starts at the parent, which lets callers pass a scroll view to find the next one
    // around it.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* s = qobject_cast<ScrollView*>(w)) return s;
    }
    return nullptr;
}

// --- geometry ---

QSize ScrollView::sizeHint() const {
    if (!shrinkWrap_) return QWidget::sizeHint();
    // Rounded up so the last item is not cut off: 156.2 gives 157. Taking off the tolerance keeps
    // 156.0000001 at 156.
    const int extent = int(std::ceil(contentExtentFor(crossExtent()) - kEpsilon));
    return horizontal() ? QSize(extent, height()) : QSize(width(), extent);
}

QSize ScrollView::minimumSizeHint() const {
    // A layout may squeeze the view to nothing, because content that does not fit can be scrolled.
    return QSize(0, 0);
}

bool ScrollView::hasHeightForWidth() const {
    return shrinkWrap_ && !horizontal();
}

int ScrollView::heightForWidth(int width) const {
    if (!hasHeightForWidth()) return QWidget::heightForWidth(width);
    // The height of 0 has no effect, since only a vertical view gets here and its cross extent
    // comes from the width.
    return int(std::ceil(contentExtentFor(crossExtentFor(width, 0)) - kEpsilon));
}

void ScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // New cross extents are noticed by ensureExtents(); a change along the axis alters the offset
    // limit and the range to build.
    relayout();
}

void ScrollView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are used as they are. Otherwise an angle of 120 is one notch, so with a wheel
    // step of 100 an angle of 60 scrolls by 50.
    const double dx = !pixels.isNull() ? pixels.x() : angle.x() / 120.0 * wheelStep_;
    const double dy = !pixels.isNull() ? pixels.y() : angle.y() / 120.0 * wheelStep_;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    double delta = 0;  // positive: towards the top or the left of the screen
    if (horizontal())
        delta = dx != 0 ? dx : (shift ? dy : 0);
    else if (!shift)
        delta = dy;
    // A vertical view leaves Shift with the wheel alone, and a horizontal one a plain vertical
    // wheel, so an enclosing list of the other axis can take the event.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool grows = axis_ == AxisDirection::Up || axis_ == AxisDirection::Left;
    // For Down and Right a positive delta lowers the offset; for Up and Left offset 0 is at the
    // bottom or right, so the same delta raises it.
    const double target = std::clamp(offset_ + (grows ? delta : -delta), 0.0, maxOffset());
    if (std::abs(target - offset_) <= kEpsilon) {
        // At the end in that direction: the enclosing list may scroll instead.
        event->ignore();
        return;
    }
    jumpTo(target);
    event->accept();
}

// Only observes: the events still go on to content_. Lazy lists are skipped, as their extents come
// from the extent function and discard() clears their pointers itself.
bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && !lazy_) {
        if (event->type() == QEvent::LayoutRequest) {
            invalidateExtents();
        } else if (event->type() == QEvent::ChildRemoved) {
            // The child may be in the middle of its destruction, so its address is compared and
            // nothing is called on it. Entries whose pointer is already null go as well.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            const auto before = items_.size();
            items_.erase(std::remove_if(items_.begin(), items_.end(),
                                        [child](const Item& i) {
                                            return !i.widget || i.widget.data() == child;
                                        }),
                         items_.end());
            if (items_.size() != before) invalidateExtents();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- free functions ---

void ensureVisible(QWidget* widget, const QRectF& rectInWindow, double alignment,
                   AlignmentPolicy policy, int ms, ScrollCurve curve) {
    // Each enclosing view gets the same window rectangle, even after an inner view has scrolled.
    for (ScrollView* s = ScrollView::of(widget); s; s = ScrollView::of(s)) {
        s->ensureVisible(rectInWindow, alignment, policy, ms, curve);
    }
}

void ensureVisible(FocusNode* node, double alignment, AlignmentPolicy policy, int ms,
                   ScrollCurve curve) {
    if (!node) return;
    QWidget* host = node->host();
    // A node without a host widget has no place in the widget tree from which to look for
    // enclosing views.
    if (!host) return;
    ensureVisible(host, node->rect(), alignment, policy, ms, curve);
}

}  // namespace ui
