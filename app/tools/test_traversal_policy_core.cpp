/*
 * Decides a directional move without touching a widget: the returned Outcome lists the focus,
 * sound, scroll and console lines for the caller to carry out. Without a focused node the first
 * candidate in the direction wins; otherwise the detail page's picker chooses. When that finds
 * nothing, the move stays unhandled but still prints.
 */
#include "tools/test_traversal_policy_core.h"

#include "tools/detail_traversal_policy_core.h"

namespace test_traversal {

// Inside the namespace: at file scope it would reach the sources after this one in a unity unit.
using namespace traversal;

Outcome _focusAndEnsureVisible(const Node& target, Direction direction) {
    Outcome out;
    out.handled = true;
    out.playSound = true;
    out.target = target.id;
    // Same alignments as revealForDirection, built by hand because that one scrolls over
    // kScrollDurationMs, while the final 0 here makes a jump.
    switch (direction) {
        case Direction::Left:
            out.ensureVisible.push_back(
                {target.id, target.scroll, 1.0, Alignment::KeepVisibleAtEnd, 0});
            break;
        case Direction::Right:
            out.ensureVisible.push_back(
                {target.id, target.scroll, 1.0, Alignment::KeepVisibleAtStart, 0});
            break;
        case Direction::Up:
        case Direction::Down:
            out.ensureVisible.push_back({target.id, target.scroll, 0.5, Alignment::Explicit, 0});
            break;
    }
    return out;
}

Outcome inDirection(const Input& input) {
    const std::vector<const Node*> candidates = inTreeOrder(input.candidates);
    if (!input.focused) {
        const Node* first = firstInDirection(candidates, input.direction);
        // With no candidates the current node becomes the target, so the move still counts as
        // handled.
        return _focusAndEnsureVisible(first ? *first : input.current, input.direction);
    }
    const Node& focused = *input.focused;
    QStringList prints;
    prints << axisName(focused.axis);
    if (input.direction == Direction::Left)
        prints << QStringLiteral("当前获取焦点的地方 可滚动---");

    std::vector<const Node*> upFiltered;
    const Node* target = detail_traversal::pickTarget(input.direction, focused, candidates, false,
                                                      false, &upFiltered);
    // One line for each node the picker put in upFiltered: three nodes print three times.
    for (std::size_t i = 0; i < upFiltered.size(); ++i) prints << QStringLiteral("---null");
    if (!target) {
        Outcome out;
        out.prints = prints;
        return out;
    }
    prints << QStringLiteral("---hello--- 找到了----");
    Outcome out = _focusAndEnsureVisible(*target, input.direction);
    out.prints = prints + out.prints;
    return out;
}

}  // namespace test_traversal
