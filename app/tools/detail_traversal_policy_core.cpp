/*
 * Chooses the focus target of a directional move from rectangles and tags, then describes the
 * focus change and scrolling as an outcome. A move starts by putting the candidates in tree order;
 * with a focused node, pickTarget() narrows the pool, sorts it by distance and drops what is not
 * beyond the focused edge. Without one, the first node in the direction is taken. Either way the
 * result goes through _focusAndEnsureVisible().
 */
#include "tools/detail_traversal_policy_core.h"

#include <algorithm>
#include <cmath>

namespace detail_traversal {

// Inside the namespace: at file scope it would reach the sources after this one in a unity unit.
using namespace traversal;

namespace {

bool inGroup(const Node& n) {
    return n.hasTag("top-button") || n.hasTag("center-ji-button") || n.hasTag("center-button");
}

// Narrows the pool for Left and Right only. The group rule starts again from the candidates and so
// overrides the list rule; a rule that matches nothing leaves the pool as it was. The direction is
// tested later, so at the end of a group the move finds no target instead of leaving it.
std::vector<const Node*> horizontalPool(const Node& focused,
                                        const std::vector<const Node*>& candidates,
                                        bool groupRule) {
    std::vector<const Node*> pool = candidates;
    if (isHorizontal(focused.axis)) {
        std::vector<const Node*> inList;
        for (const Node* n : candidates) {
            if (sameScroll(*n, focused)) inList.push_back(n);
        }
        if (!inList.empty()) pool = std::move(inList);
    }
    if (groupRule && inGroup(focused)) {
        std::vector<const Node*> members;
        // Members must carry exactly the focused node's tag, so a "top-button" gathers only other
        // "top-button" nodes here.
        for (const Node* n : candidates) {
            if (n->isMyFocusNode && n->tag == focused.tag) members.push_back(n);
        }
        if (!members.empty()) pool = std::move(members);
    }
    return pool;
}

}  // namespace

const Node* pickTarget(Direction direction, const Node& focused,
                       const std::vector<const Node*>& candidates, bool groupRule,
                       bool downListRule, std::vector<const Node*>* upFiltered) {
    const QRectF& f = focused.rect;
    const double fcx = f.center().x();
    const double fcy = f.center().y();
    const bool horizontal = direction == Direction::Left || direction == Direction::Right;

    std::vector<const Node*> list =
        horizontal ? horizontalPool(focused, candidates, groupRule) : candidates;

    // Primary key along the move (nearest first), secondary the distance on the other axis.
    auto along = [&](const Node* n) {
        // Left and Up negate the coordinate so that one ascending sort puts the nearest first in
        // each direction. Going left from 500, centres at 100 and 300 give -100 and -300, and 300
        // comes first.
        const QPointF c = n->rect.center();
        switch (direction) {
            case Direction::Right:
                return c.x();
            case Direction::Left:
                return -c.x();
            case Direction::Down:
                return c.y();
            case Direction::Up:
                return -c.y();
        }
        return 0.0;
    };
    auto across = [&](const Node* n) {
        const QPointF c = n->rect.center();
        return horizontal ? std::abs(c.y() - fcy) : std::abs(c.x() - fcx);
    };
    // The cross distance counts only when the primary keys are exactly equal. Going down from x =
    // 200, two centres at the same y with x = 100 and x = 250 are 100 and 50 away, so the second
    // wins. A full tie keeps the incoming tree order because the sort is stable.
    std::stable_sort(list.begin(), list.end(), [&](const Node* a, const Node* b) {
        const double pa = along(a), pb = along(b);
        if (pa != pb) return pa < pb;
        return across(a) < across(b);
    });
    // The centre decides, not the near edge. With the focused right edge at 300, a node spanning
    // 280 to 400 stays (centre 340), while one spanning 250 to 330 goes (centre 290). An equal
    // rectangle is dropped first, which also removes the focused node itself.
    std::erase_if(list, [&](const Node* n) {
        if (n->rect == f) return true;
        const QPointF c = n->rect.center();
        switch (direction) {
            case Direction::Right:
                return !(c.x() >= f.right());
            case Direction::Left:
                return !(c.x() <= f.left());
            case Direction::Down:
                return !(c.y() >= f.bottom());
            case Direction::Up:
                return !(c.y() <= f.top());
        }
        return true;
    });
    if (direction == Direction::Up && upFiltered) *upFiltered = list;
    if (direction == Direction::Down && downListRule && focused.axis == Axis::Down) {
        // A strip inside F's list (the album strip between the buttons and the episodes) is
        // part of the list for the move, by the entries it shows; else Down would pass it by
        // and only Up could reach it.
        std::vector<const Node*> inList;
        for (const Node* n : list) {
            if (sameScroll(*n, focused) ||
                (inHorizontalListInside(*n, focused.scroll) && shownInItsView(*n)))
                inList.push_back(n);
        }
        // When nothing in the list lies below, the full result stands and Down can leave the list.
        if (!inList.empty()) list = std::move(inList);
    }
    return list.empty() ? nullptr : list.front();
}

Outcome _focusAndEnsureVisible(const Node& target, Direction direction) {
    Outcome out = focusOutcome(target);
    // Both reveals add to the same outcome; the one for a horizontal list comes before the one for
    // the direction.
    if (isHorizontal(target.axis)) reveal(out, target, 0.5, Alignment::Explicit);
    revealForDirection(out, target, direction);
    return out;
}

Outcome inDirection(const Input& input) {
    const std::vector<const Node*> candidates = inTreeOrder(input.candidates);
    if (!input.focused) {
        const Node* first = firstInDirection(candidates, input.direction);
        // With no node to start from, the current node itself is the fallback, so this path always
        // yields a target.
        return _focusAndEnsureVisible(first ? *first : input.current, input.direction);
    }
    const Node* target = pickTarget(input.direction, *input.focused, candidates, true, true);
    // An empty outcome stands for a move that found no target.
    if (!target) return {};
    return _focusAndEnsureVisible(*target, input.direction);
}

}  // namespace detail_traversal
