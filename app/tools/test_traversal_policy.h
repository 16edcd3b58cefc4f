#pragma once
// The focus test page's traversal policy: the detail rules without their groups, printing what
// they decide and revealing without animation.

#include "ui/focus/traversal_policy.h"

class TestTraversalPolicy : public ui::TraversalPolicy {
  public:
    bool inDirection(ui::FocusNode* current, ui::TraversalDirection direction) override;
};
