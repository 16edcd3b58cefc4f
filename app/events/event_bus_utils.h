#pragma once
// The application's one event bus, reached by every publisher and listener through
// EventBusUtils::_getInstance(). Made at the first call and kept for the run.

#include "events/event_bus.h"

class EventBusUtils {
  public:
    static EventBusUtils& _getInstance();

    EventBus bus;

  private:
    EventBusUtils() = default;
};
