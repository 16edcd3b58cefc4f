#pragma once
// The detail page's directional move, as a pure function of the focus tree's geometry: the node
// whose centre lies beyond F's edge and nearest along the move, the other axis breaking ties.
// The detail page's button groups keep the focus among their members, a horizontal list keeps it
// in the list, and a vertical list keeps a downward move inside itself while it can.

#include "tools/traversal_policy_core.h"

namespace detail_traversal {

traversal::Outcome inDirection(const traversal::Input& input);

// The target of a move with a focused child, or nullptr. groupRule: the tagged groups of the
// detail page reach each other; downListRule: a downward move stays in F's vertical list and
// the shown entries of the horizontal lists inside it.
const traversal::Node* pickTarget(traversal::Direction direction, const traversal::Node& focused,
                                  const std::vector<const traversal::Node*>& candidates,
                                  bool groupRule, bool downListRule,
                                  std::vector<const traversal::Node*>* upFiltered = nullptr);

traversal::Outcome _focusAndEnsureVisible(const traversal::Node& target,
                                          traversal::Direction direction);

}  // namespace detail_traversal
