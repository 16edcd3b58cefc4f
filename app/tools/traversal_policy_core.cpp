/*
 * Supplies the geometry tests and outcome builders that decision functions are put together from.
 * inTreeOrder prepares the list that firstInDirection expects; focusOutcome starts a result, and
 * the reveal functions append scroll requests to it. All of it works on plain values and keeps no
 * state between calls.
 */
#include "tools/traversal_policy_core.h"

#include <algorithm>

namespace traversal {

bool meets(const QRectF& rect, const QRectF& band) {
    // A gap gives a negative overlap and a shared edge gives 0: spans 0 to 100 and 100 to 200
    // yield 100 - 100 = 0, so they do not meet.
    const double w = std::min(rect.right(), band.right()) - std::max(rect.left(), band.left());
    const double h = std::min(rect.bottom(), band.bottom()) - std::max(rect.top(), band.top());
    return w > 0 && h > 0;
}

bool sameScroll(const Node& a, const Node& b) {
    return a.scroll && b.scroll && *a.scroll == *b.scroll;
}

bool isHorizontal(const std::optional<Axis>& axis) {
    return axis && (*axis == Axis::Left || *axis == Axis::Right);
}

// A node directly in `outer` does not count: the search covers only the views around the node's
// own one.
bool inHorizontalListInside(const Node& n, const std::optional<int>& outer) {
    if (!outer || !n.scroll || !isHorizontal(n.axis)) return false;
    return std::find(n.outerScrolls.begin(), n.outerScrolls.end(), *outer) != n.outerScrolls.end();
}

bool shownInItsView(const Node& n) {
    return !n.viewport || meets(n.rect, *n.viewport);
}

QString axisName(const std::optional<Axis>& axis) {
    if (!axis) return QStringLiteral("null");
    switch (*axis) {
        case Axis::Up:
            return QStringLiteral("up");
        case Axis::Right:
            return QStringLiteral("right");
        case Axis::Down:
            return QStringLiteral("down");
        case Axis::Left:
            return QStringLiteral("left");
    }
    return QStringLiteral("null");
}

// A 100 by 50 rectangle at (0, 0) scaled by 1.2 becomes 120 by 60 at (-10, -5); the centre stays
// at (50, 25).
QRectF scaledAbout(const QRectF& rect, double scale) {
    const QPointF c = rect.center();
    const QSizeF s = rect.size() * scale;
    return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

// The result points into candidates, so that vector must outlive it and must not be resized
// meanwhile.
std::vector<const Node*> inTreeOrder(const std::vector<Node>& candidates) {
    std::vector<const Node*> out;
    out.reserve(candidates.size());
    for (const Node& n : candidates) out.push_back(&n);
    std::stable_sort(out.begin(), out.end(),
                     [](const Node* a, const Node* b) { return a->treeOrder < b->treeOrder; });
    return out;
}

Outcome focusOutcome(const Node& target) {
    Outcome out;
    out.handled = true;
    out.playSound = true;
    out.target = target.id;
    return out;
}

// Appends, so several calls on one outcome are carried out in call order.
void reveal(Outcome& out, const Node& target, double alignment, Alignment placement) {
    out.ensureVisible.push_back(
        {target.id, target.scroll, alignment, placement, kScrollDurationMs, Curve::Ease});
}

void revealForDirection(Outcome& out, const Node& target, Direction direction) {
    switch (direction) {
        case Direction::Left:
            reveal(out, target, 1.0, Alignment::KeepVisibleAtEnd);
            break;
        case Direction::Right:
            reveal(out, target, 1.0, Alignment::KeepVisibleAtStart);
            break;
        case Direction::Up:
        case Direction::Down:
            reveal(out, target, 0.5, Alignment::Explicit);
            break;
    }
}

const Node* firstInDirection(const std::vector<const Node*>& ordered, Direction direction) {
    if (ordered.empty()) return nullptr;
    // "Before" under a stable sort whose first element is the answer; a strict comparison keeps
    // the earlier node of a tie in front.
    auto before = [direction](const Node* a, const Node* b) {
        switch (direction) {
            case Direction::Down:
                return a->rect.top() < b->rect.top();
            // Window y grows downwards, so a move up starts from the lowest node: of bottoms 200
            // and 400, 400 wins.
            case Direction::Up:
                return a->rect.bottom() > b->rect.bottom();
            case Direction::Right:
                return a->rect.left() < b->rect.left();
            case Direction::Left:
                return a->rect.right() > b->rect.right();
        }
        return false;
    };
    // Sorts a copy to leave the caller's order alone. Ties follow the order passed in, so the list
    // should already be in tree order.
    std::vector<const Node*> sorted = ordered;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    return sorted.front();
}

}  // namespace traversal
