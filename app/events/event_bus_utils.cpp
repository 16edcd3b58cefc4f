/*
 * Keeps the shared instance in a function-local static, which C++ initialises once even when first
 * calls race.
 */
#include "events/event_bus_utils.h"

EventBusUtils& EventBusUtils::_getInstance() {
    static EventBusUtils instance;
    return instance;
}
