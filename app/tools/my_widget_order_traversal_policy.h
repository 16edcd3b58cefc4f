#pragma once
// The home page's traversal policy (also used by the MyTestFocus page): tree order for next and
// previous, the home rules for the arrow keys. A new instance is made on every build of the view
// it governs; it keeps nothing between moves.

#include "ui/focus/traversal_policy.h"

class MyWidgetOrderTraversalPolicy : public ui::TraversalPolicy {
  public:
    bool inDirection(ui::FocusNode* current, ui::TraversalDirection direction) override;
};
