#pragma once
// The home page's controller. Only the part that the focus policies read is here so far: the type
// of the selected home tab.

#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <QString>

class CommonHomeScreenController : public kit::Controller {
    Q_OBJECT
  public:
    kit::Rx<QString> currentType{QStringLiteral("recommend")};
};
