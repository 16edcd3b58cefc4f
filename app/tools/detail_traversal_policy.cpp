/*
 * Hands each directional move to the shared runner, with this page's geometric rule as the
 * chooser.
 */
#include "tools/detail_traversal_policy.h"

#include "tools/detail_traversal_policy_core.h"
#include "tools/traversal_policy_adapter.h"

bool DetailTraversalPolicy::inDirection(ui::FocusNode* current, ui::TraversalDirection direction) {
    return traversal::runMove(current, direction, detail_traversal::inDirection);
}
