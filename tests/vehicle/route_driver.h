// A small driver for handling tests: follows a route's centre line, brakes for the bends ahead
// by a grip budget, and records what a rider would notice (top speed, tipping, time airborne).
#pragma once

#include "ai/waypoint_circuit.h"
#include "platform/core/component.h"
#include "vehicle/vehicle_controller.h"

namespace apex::testing {

class RouteDriver : public Component {
  APEX_COMPONENT(RouteDriver)

 public:
  Ref<WaypointCircuit> circuit;
  /// Sideways acceleration the driver plans bends with, m/s².
  float cornerGrip = 7;
  /// Deceleration the driver plans braking with, m/s².
  float brakeDecel = 7;
  /// Steering per degree of bearing to the aim point, as a share of the steering lock.
  float steerGain = 1.5f;

  /// Route distance covered since the start, m.
  float travelled = 0;
  /// Highest display speed seen.
  float maxDisplaySpeed = 0;
  /// Lowest dot product of the body's up axis with world up (1 = level, 0 = on its side).
  float minUprightness = 1;
  /// Largest sideways distance from the route's centre line, m.
  float maxOffset = 0;
  /// Physics steps with no wheel on the ground.
  int airborneSteps = 0;

  static void Reflect(TypeBuilder<RouteDriver>& t) { t.Order(ExecutionOrder::kDriver); }

  void Start() override;
  void FixedUpdate() override;

 private:
  float TargetSpeed(float speed);
  VehicleController* _vehicle = nullptr;
  float _progress = 0;
};

}  // namespace apex::testing
