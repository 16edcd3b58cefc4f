/*
 * Hands each move to the shared adapter, with test_traversal's pure function as its decision.
 */
#include "tools/test_traversal_policy.h"

#include "tools/test_traversal_policy_core.h"
#include "tools/traversal_policy_adapter.h"

bool TestTraversalPolicy::inDirection(ui::FocusNode* current, ui::TraversalDirection direction) {
    return traversal::runMove(current, direction, test_traversal::inDirection);
}
