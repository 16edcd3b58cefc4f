/*
 * Finds or makes the focus node of a key; later requests return the same node.
 */
#include "screens/mytest/my_test_focus_controller.h"

ui::FocusNode* MyTestFocusController::node(const QString& key) {
    auto it = nodes_.find(key);
    if (it != nodes_.end()) return it->second;
    auto* n = new ui::FocusNode(key, this);
    nodes_.emplace(key, n);
    return n;
}
