/*
 * Turns an arrow key into a focus move. The live widget tree is flattened into candidates in tree
 * order with window rectangles, firstInDirection and standardTarget pick an index by geometry
 * alone, and focusAndReveal carries out the move. The standard policy first tries to retrace its
 * last step, then searches, and remembers only the moves that search found.
 */
#include "ui/focus/traversal_policy.h"

#include "ui/focus/focus_manager.h"
#include "ui/scroll/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

namespace ui {

namespace {
// Stands for infinity in standardTarget's band. It is finite because a rectangle from minus
// infinity with infinite width would have NaN as its far edge.
constexpr double kUnbounded = 1e9;

std::vector<size_t> indices(size_t n) {
    std::vector<size_t> v(n);
    std::iota(v.begin(), v.end(), size_t(0));
    return v;
}
}  // namespace

bool meets(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0 && i.height() > 0;
}

ScrollView* scrollViewOf(const FocusNode* node) {
    if (!node) return nullptr;
    return ScrollView::of(node->host());
}

namespace {
QRectF scaledRect(const QWidget* host, QPoint origin) {
    QRectF r(QPointF(origin), QSizeF(host->size()));
    // ScaledFocusHost is not a QWidget, so this casts across to the host's other base and gives
    // null for a widget without a paint scale.
    if (auto* scaled = dynamic_cast<const ScaledFocusHost*>(host)) {
        const double s = scaled->focusPaintScale();
        if (s != 1.0) {
            const QPointF c = r.center();
            // Scales about the centre: a 100 x 50 host at (0, 0) with scale 1.2 becomes 120 x 60
            // at (-10, -5).
            r = QRectF(c.x() - r.width() * s / 2, c.y() - r.height() * s / 2, r.width() * s,
                       r.height() * s);
        }
    }
    return r;
}

void setScroll(Candidate& c, const ScrollView* s) {
    // Without a scroll view the candidate keeps scrollAtEdge true, so standardTarget does not
    // restrict the move.
    if (!s) return;
    c.scroll = s;
    c.axis = s->axis();
    c.scrollAtEdge = s->atEdge();
}

// The walk of FocusScopeNode::traversalDescendants, describing each node on the way: window
// positions and the enclosing scroll view are carried down instead of asked for per node.
void collectInto(const QWidget* w, QPoint origin, const ScrollView* scroll,
                 const FocusManager& manager, std::vector<Candidate>& out) {
    // Comparing the host lists a node once, at the widget it names as its host.
    if (FocusNode* n = manager.nodeOf(w); n && n->host() == w) {
        if (n->isScope()) {
            // A nested scope is not a candidate itself, but its contents are; one that cannot take
            // the focus closes off its whole subtree. A plain node that cannot be focused is
            // merely left out, and its children are still visited.
            if (!n->canRequestFocus()) return;
        } else if (n->canRequestFocus() && !n->skipTraversal()) {
            Candidate c;
            c.node = n;
            c.id = int(out.size());
            c.rect = scaledRect(w, origin);
            setScroll(c, scroll);
            out.push_back(c);
        }
    }
    // Switched only after the widget's own node is described, so a scroll view that hosts a node
    // counts as an item of the view around it.
    if (auto* s = qobject_cast<const ScrollView*>(w)) scroll = s;
    for (QObject* child : w->children()) {
        if (!child->isWidgetType()) continue;
        auto* cw = static_cast<const QWidget*>(child);
        // Skipping a hidden widget skips everything below it. A child that is a window has
        // coordinates of its own, so adding pos() would be meaningless.
        if (cw->isWindow() || cw->isHidden()) continue;
        collectInto(cw, origin + cw->pos(), scroll, manager, out);
    }
}
}  // namespace

Candidate describe(FocusNode* node, int id) {
    Candidate c;
    c.node = node;
    c.id = id;
    if (!node) return c;
    c.rect = node->rect();
    if (ScrollView* s = scrollViewOf(node)) {
        c.scroll = s;
        c.axis = s->axis();
        c.scrollAtEdge = s->atEdge();
    }
    return c;
}

std::vector<Candidate> collectCandidates(const FocusScopeNode* scope) {
    std::vector<Candidate> out;
    if (!scope || !scope->canRequestFocus()) return out;
    QWidget* host = scope->host();
    if (!host || !isShownInWindow(host)) return out;
    const FocusManager& manager = FocusManager::instance();
    const QPoint origin = host->mapTo(host->window(), QPoint(0, 0));
    const ScrollView* scroll = ScrollView::of(host);
    // The children of a scope hosted by a scroll view move with that view, so it takes the place
    // of the one further out.
    if (auto* s = qobject_cast<const ScrollView*>(host)) scroll = s;
    for (QObject* child : host->children()) {
        if (!child->isWidgetType()) continue;
        auto* cw = static_cast<const QWidget*>(child);
        if (cw->isWindow() || cw->isHidden()) continue;
        collectInto(cw, origin + cw->pos(), scroll, manager, out);
    }
    return out;
}

FocusScopeNode* scopeFor(FocusNode* current) {
    if (!current) return nullptr;
    if (current->isScope()) return static_cast<FocusScopeNode*>(current);
    return current->enclosingScope();
}

std::optional<size_t> firstInDirection(const std::vector<Candidate>& candidates,
                                       TraversalDirection direction) {
    if (candidates.empty()) return std::nullopt;
    std::vector<size_t> order = indices(candidates.size());
    // The smallest key wins, so far edges are negated: for Up, bottoms of 100 and 300 give -100
    // and -300, and the lower rectangle comes first.
    auto key = [&](size_t i) {
        const QRectF& r = candidates[i].rect;
        switch (direction) {
            case TraversalDirection::Down:
                return r.top();
            case TraversalDirection::Up:
                return -r.bottom();
            case TraversalDirection::Right:
                return r.left();
            case TraversalDirection::Left:
                return -r.right();
        }
        return 0.0;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    return order.front();
}

std::optional<size_t> standardTarget(const std::vector<Candidate>& candidates,
                                     const Candidate& focused, TraversalDirection direction) {
    const QRectF f = focused.rect;
    const bool vertical = isVertical(direction);
    auto centre = [&](size_t i) {
        const QPointF c = candidates[i].rect.center();
        return vertical ? c.y() : c.x();
    };
    std::vector<size_t> eligible;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QRectF& r = candidates[i].rect;
        // Drops the focused node itself, recognised by its rectangle; another node with exactly
        // the same rectangle is passed over too.
        if (r == f) continue;
        const QPointF c = r.center();
        bool beyond = false;
        switch (direction) {
            case TraversalDirection::Down:
                // The centre decides, so slight overlap is allowed: with the focus ending at 100,
                // a rectangle from 90 to 130 (centre 110) counts, one from 60 to 120 (centre 90)
                // does not.
                beyond = c.y() >= f.bottom();
                break;
            case TraversalDirection::Up:
                beyond = c.y() <= f.top();
                break;
            case TraversalDirection::Right:
                beyond = c.x() >= f.right();
                break;
            case TraversalDirection::Left:
                beyond = c.x() <= f.left();
                break;
        }
        if (beyond) eligible.push_back(i);
    }
    std::stable_sort(eligible.begin(), eligible.end(),
                     [&](size_t a, size_t b) { return centre(a) < centre(b); });
    // Inside a list scrolled somewhere between its ends the move stays in that list.
    if (focused.scroll && !focused.scrollAtEdge) {
        std::vector<size_t> same;
        for (size_t i : eligible) {
            if (candidates[i].scroll == focused.scroll) same.push_back(i);
        }
        // With nothing further on in the same list, the full selection stays and the move may
        // leave the list.
        if (!same.empty()) eligible.swap(same);
    }
    if (eligible.empty()) return std::nullopt;
    if (direction == TraversalDirection::Up || direction == TraversalDirection::Left) {
        // Ascending centres put the farthest first for Up and Left. Reversing also flips equal
        // centres, so there the later in tree order comes first.
        std::reverse(eligible.begin(), eligible.end());
    }
    // The focused rectangle stretched without end along the move. For Down from x 100 to 200, a
    // card from 150 to 250 meets it, while one from 200 to 300 only touches and does not.
    const QRectF band = vertical ? QRectF(f.left(), -kUnbounded, f.width(), 2 * kUnbounded)
                                 : QRectF(-kUnbounded, f.top(), 2 * kUnbounded, f.height());
    for (size_t i : eligible) {
        if (meets(candidates[i].rect, band)) return i;
    }
    const QPointF fc = f.center();
    auto distance = [&](size_t i) {
        const QPointF c = candidates[i].rect.center();
        return vertical ? std::abs(c.x() - fc.x()) : std::abs(c.y() - fc.y());
    };
    // The sort is stable, so among equal sideways distances the one nearest along the move still
    // comes first.
    std::stable_sort(eligible.begin(), eligible.end(),
                     [&](size_t a, size_t b) { return distance(a) < distance(b); });
    return eligible.front();
}

// --- TraversalPolicy ---

FocusNode* TraversalPolicy::next(FocusNode* current) {
    return inTreeOrder(current, true);
}
FocusNode* TraversalPolicy::previous(FocusNode* current) {
    return inTreeOrder(current, false);
}

FocusNode* TraversalPolicy::inTreeOrder(FocusNode* current, bool forward) {
    FocusScopeNode* scope = scopeFor(current);
    if (!scope) return nullptr;
    const QList<FocusNode*> nodes = scope->traversalDescendants();
    if (nodes.isEmpty()) return nullptr;
    FocusNode* from = current->isScope() ? scope->focusedChild() : current;
    const qsizetype i = from ? nodes.indexOf(from) : -1;
    const qsizetype n = nodes.size();
    // Also taken when the focused node is not among the traversal nodes.
    if (i < 0) return forward ? nodes.first() : nodes.last();
    // Adding n keeps the remainder from going negative: with four nodes, back from 0 gives 3 and
    // forward from 3 gives 0.
    return nodes[forward ? (i + 1) % n : (i - 1 + n) % n];
}

FocusNode* TraversalPolicy::findFirstFocusInDirection(const FocusScopeNode* scope,
                                                      TraversalDirection direction) {
    const std::vector<Candidate> candidates = collectCandidates(scope);
    const std::optional<size_t> i = firstInDirection(candidates, direction);
    return i ? candidates[*i].node : nullptr;
}

FocusNode* firstFocusTarget(const FocusScopeNode* scope, const std::vector<Candidate>& candidates,
                            TraversalDirection direction, FocusNode* current) {
    auto isCandidate = [&](const FocusNode* n) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [n](const Candidate& c) { return c.node == n; });
    };
    // The page's first content item, whatever the direction.
    if (FocusNode* entry = FocusManager::instance().entryFocus(scope); entry && isCandidate(entry))
        return entry;
    // Else the first in the direction, passing over what is reached from the content while
    // there is anything else.
    std::vector<Candidate> content;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(content),
                 [](const Candidate& c) { return c.node && !c.node->reachedFromContent(); });
    const std::vector<Candidate>& pool = content.empty() ? candidates : content;
    const std::optional<size_t> i = firstInDirection(pool, direction);
    // The index belongs to pool, which may be the filtered copy, so it must not be applied to
    // candidates.
    return i ? pool[*i].node : current;
}

// --- StandardDirectionalPolicy ---

StandardDirectionalPolicy::StandardDirectionalPolicy() : context_(std::make_unique<QObject>()) {}
// context_ is declared after history_ and so destroyed first, which ends the connections before
// the map their handler uses.
StandardDirectionalPolicy::~StandardDirectionalPolicy() = default;

void StandardDirectionalPolicy::reset() {
    history_.clear();
}

bool StandardDirectionalPolicy::inDirection(FocusNode* current, TraversalDirection direction) {
    FocusScopeNode* scope = scopeFor(current);
    if (!scope) return false;
    const std::vector<Candidate> candidates = collectCandidates(scope);
    FocusNode* focused = scope->focusedChild();
    if (!focused) {
        focusAndReveal(firstFocusTarget(scope, candidates, direction, current));
        return true;
    }
    // Tried before the geometric search, which is not symmetric and could lead back to a different
    // node.
    if (returnIfReversed(scope, focused, direction, candidates)) return true;
    // Described afresh, because the focused node need not be among the candidates.
    const std::optional<size_t> i = standardTarget(candidates, describe(focused), direction);
    if (!i) return false;
    FocusNode* target = candidates[*i].node;
    // Must precede the insertion below, which creates the entry. Removing it with the scope keeps
    // a later scope at the same address from inheriting old steps.
    if (!history_.contains(scope)) {
        QObject::connect(scope, &QObject::destroyed, context_.get(),
                         [this, scope] { history_.remove(scope); });
    }
    history_[scope].push_back(Step{direction, focused, target});
    focusAndReveal(target);
    return true;
}

// Retraces the last step when the key points the opposite way. After Down from A to B to C, Up
// pops a step and returns to B, and another Up returns to A. The return is not recorded, so Down
// from B searches again.
bool StandardDirectionalPolicy::returnIfReversed(FocusScopeNode* scope, FocusNode* focused,
                                                 TraversalDirection direction,
                                                 const std::vector<Candidate>& candidates) {
    auto it = history_.find(scope);
    if (it == history_.end() || it->empty()) return false;
    std::vector<Step>& steps = *it;
    // A copy, since popping or clearing destroys the stored step.
    const Step last = steps.back();
    // The memory holds only an unbroken run of moves on one axis that led to the current focus.
    if (isVertical(last.direction) != isVertical(direction) || last.to != focused) {
        steps.clear();
        return false;
    }
    // The same direction continues the run, so the steps are kept.
    if (last.direction != opposite(direction)) return false;
    steps.pop_back();
    FocusNode* from = last.from;
    // The pointer is null once the node is deleted; a node that was hidden or disabled is no
    // longer a candidate.
    const bool attached =
        from && std::any_of(candidates.begin(), candidates.end(),
                            [from](const Candidate& c) { return c.node == from; });
    // Older steps lead only to this node, so they are forgotten with it.
    if (!attached || scrollViewOf(from) != scrollViewOf(focused)) {
        steps.clear();
        return false;
    }
    focusAndReveal(from);
    return true;
}

void focusAndReveal(FocusNode* target) {
    if (!target) return;
    target->requestFocus();
    // Asked again because the focus may land elsewhere: requesting a scope can focus a node inside
    // it, and that node is the one to show. For a plain target, a different result means no
    // scrolling.
    FocusNode* primary = FocusManager::instance().primaryFocus();
    if (!primary || primary->isScope()) return;
    if (primary != target && !target->isScope()) return;
    ensureVisible(primary, 1.0, AlignmentPolicy::Reveal, 0);
}

}  // namespace ui
