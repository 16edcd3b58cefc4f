#pragma once
// The detail page's traversal policy: tree order for next and previous, the nearest centre in
// the direction for the arrow keys. A new instance per build of the page; no state between moves.

#include "ui/focus/traversal_policy.h"

class DetailTraversalPolicy : public ui::TraversalPolicy {
  public:
    bool inDirection(ui::FocusNode* current, ui::TraversalDirection direction) override;
};
