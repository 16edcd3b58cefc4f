#include "tools/my_widget_order_traversal_policy.h"

#include "screens/tabbars_screen/common_home_screen_controller.h"
#include "tools/my_widget_order_traversal_policy_core.h"
#include "tools/traversal_policy_adapter.h"

#include "kit/registry.h"

bool MyWidgetOrderTraversalPolicy::inDirection(ui::FocusNode* current,
                                               ui::TraversalDirection direction) {
    // Without a home page below (the test page opened alone) there is no current tab: the tab
    // rule then keeps the geometric target.
    std::optional<QString> currentType;
    if (kit::isRegistered<CommonHomeScreenController>()) {
        currentType = kit::find<CommonHomeScreenController>()->currentType.value();
    }
    return traversal::runMove(current, direction, home_traversal::inDirection,
                              std::move(currentType));
}
