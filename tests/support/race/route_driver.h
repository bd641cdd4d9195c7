// Test driver: rides a racer's rigid body along the route towards its look-ahead target.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex::testing {

/// Sets the racer's velocity every physics step so it heads for its Statistics target at
/// `speed`, flat on the ground plane, so its colliders really cross the route's triggers. Holds
/// still before the race starts, as a vehicle that is not yet controllable does.
class RouteDriver : public Component {
  APEX_COMPONENT(RouteDriver)

 public:
  float speed = 10;          ///< world units per second
  bool waitForStart = true;  ///< stand still until RaceManager::raceStarted
  bool reverse = false;      ///< ride against the route (away from the target)

  static void Reflect(TypeBuilder<RouteDriver>& t) {
    t.Field("speed", &RouteDriver::speed)
        .Field("waitForStart", &RouteDriver::waitForStart)
        .Field("reverse", &RouteDriver::reverse);
  }

  void FixedUpdate() override;
};

}  // namespace apex::testing
