#pragma once
// The focus test page's directional move: the detail page's nearest-centre rule without its
// button groups and without its downward list rule, printing its decisions, and revealing the
// target with a jump instead of an animation.

#include "tools/traversal_policy_core.h"

namespace test_traversal {

traversal::Outcome inDirection(const traversal::Input& input);

traversal::Outcome _focusAndEnsureVisible(const traversal::Node& target,
                                          traversal::Direction direction);

}  // namespace test_traversal
