#pragma once
// The application's route table, in its fixed order.

#include "kit/navigator.h"

#include <vector>

std::vector<kit::RouteDef> buildRoutes();
