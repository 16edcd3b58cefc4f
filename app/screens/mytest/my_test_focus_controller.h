#pragma once
// The MyTestFocus page's focus nodes, kept by key so that items built again get their nodes back.

#include "kit/lifecycle.h"

#include "ui/focus/focus_node.h"

#include <QString>
#include <map>

class MyTestFocusController : public kit::Controller {
    Q_OBJECT
  public:
    // The node stored under key, made (labelled with the key) at the first request.
    ui::FocusNode* node(const QString& key);
    bool contains(const QString& key) const { return nodes_.count(key) > 0; }

  private:
    std::map<QString, ui::FocusNode*> nodes_;  // children of the controller
};
