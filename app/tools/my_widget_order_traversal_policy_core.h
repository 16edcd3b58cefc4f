#pragma once
// The home page's directional move, as a pure function of the focus tree's geometry.
//
// Left and right: the nearest node beyond F's edge that overlaps F vertically; a right-to-left
// card row keeps the focus inside itself (except the category filter rows). Up and down: the
// nearest row that overlaps a strip along F's right edge (the start edge of a right-to-left row),
// else the node closest in x; a move into the tab bar lands on the current tab. Banner cards
// scroll and signal in their own way.

#include "tools/traversal_policy_core.h"

namespace home_traversal {

traversal::Outcome inDirection(const traversal::Input& input);

// The ordered candidates of a left or right move; empty when there is no target. Appends the
// "no more" print where the rules say so.
std::vector<const traversal::Node*> _sortAndFilterHorizontally(
    traversal::Direction direction, const traversal::Node& focused,
    const std::vector<const traversal::Node*>& candidates, QStringList& prints);

// The ordered candidates of an up or down move, nearest row first.
std::vector<const traversal::Node*> _sortAndFilterVertically(
    traversal::Direction direction, const QRectF& focusedRect,
    const std::vector<const traversal::Node*>& candidates);

// The focus step: sound, focus, and how the target is scrolled into view.
traversal::Outcome _focusAndEnsureVisible(const traversal::Node& target,
                                          traversal::Direction direction);

}  // namespace home_traversal
