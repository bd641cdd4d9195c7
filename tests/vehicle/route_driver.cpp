// A small route-following driver for the handling tests.
#include "route_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/vehicle_math.h"

namespace apex::testing {

// Samples the route every 2 m and keeps the closest distance in _progress, because FixedUpdate
// only searches a short window around it.
void RouteDriver::Start() {
  _vehicle = GetComponent<VehicleController>();
  WaypointCircuit* route = circuit.get();
  if (!route) return;
  // Start from the nearest point of the route.
  float best = Mathf::Infinity;
  float length = route->distances.empty() ? 0 : route->distances.back();
  for (float d = 0; d < length; d += 2) {
    float gap = Vector3::Distance(route->GetRoutePosition(d), transform()->position());
    if (gap < best) best = gap, _progress = d;
  }
}

// Returns the highest present speed from which every sampled bend ahead can still be met by
// braking at brakeDecel. It dereferences circuit unchecked, so FixedUpdate tests it first.
float RouteDriver::TargetSpeed(float speed) {
  WaypointCircuit& route = *circuit;
  float target = Mathf::Infinity;
  // Stopping distance plus 40 m, at least 60 m: at 30 m/s, 900 / 14 + 40 is about 104 m.
  float horizon = std::max(60.0f, speed * speed / (2 * brakeDecel) + 40);
  for (float ahead = 0; ahead <= horizon; ahead += 5) {
    Vector3 a = route.GetRoutePoint(_progress + ahead - 5).direction;
    Vector3 b = route.GetRoutePoint(_progress + ahead + 5).direction;
    a.y = b.y = 0;
    float bend = Vector3::Angle(a, b) * Mathf::Deg2Rad / 10;  // curvature, 1/m
    // From v² × curvature = cornerGrip: a bend of 0.02 allows about 18.7 m/s. The floor avoids
    // dividing by zero on straights.
    float bendSpeed = std::sqrt(cornerGrip / std::max(bend, 1e-4f));
    // Adds the speed braking can shed, less an 8 m margin: that bend 48 m ahead allows sqrt(350 +
    // 14 × 40), about 30 m/s.
    float allowed = std::sqrt(bendSpeed * bendSpeed + 2 * brakeDecel * std::max(0.0f, ahead - 8));
    target = std::min(target, allowed);
  }
  return target;
}

void RouteDriver::FixedUpdate() {
  VehicleController* vehicle = _vehicle;
  WaypointCircuit* route = circuit.get();
  Rigidbody* body = vehicle ? vehicle->rigid.get() : nullptr;
  if (!vehicle || !route || !body) return;
  vehicle->controllable = true;
  Transform* self = transform();
  Vector3 position = self->position();

  // Progress: the nearest route point a little behind to well ahead of the last one.
  float best = Mathf::Infinity, bestAt = _progress;
  // The narrow window keeps progress from jumping to another stretch of route that passes nearby.
  for (float d = _progress - 4; d <= _progress + 30; d += 0.5f) {
    float gap = Vector3::Distance(route->GetRoutePosition(d), position);
    if (gap < best) best = gap, bestAt = d;
  }
  // Signed, so slipping backwards reduces it.
  travelled += bestAt - _progress;
  _progress = bestAt;
  maxOffset = std::max(maxOffset, best);

  float speed = body->velocity().magnitude();
  maxDisplaySpeed = std::max(maxDisplaySpeed, vehicle->currentSpeed);
  minUprightness = std::min(minUprightness, Vector3::Dot(self->up(), Vector3::up()));
  bool grounded = false;
  for (const Ref<PhysicsWheel>& wheel : vehicle->wheelcolliderList)
    if (wheel && wheel->isGrounded()) grounded = true;
  if (!grounded) ++airborneSteps;

  // Steering: aim at a point ahead on the centre line.
  float aheadDistance = Mathf::Clamp(5 + speed * 0.5f, 7.0f, 28.0f);
  Vector3 aim = self->InverseTransformPoint(route->GetRoutePosition(_progress + aheadDistance));
  float bearing = std::atan2(aim.x, aim.z) * Mathf::Rad2Deg;
  // Falls back to the maximum lock while no current one is set; the floor of 1 protects the
  // division below.
  float lock = std::max(
      1.0f, vehicle->currentSteerAngle > 0 ? vehicle->currentSteerAngle : vehicle->maxSteerAngle);
  vehicle->steerInput = Mathf::Clamp(bearing * steerGain / lock, -1.0f, 1.0f);

  // Speed: as fast as the bends ahead allow.
  float target = TargetSpeed(speed);
  float error = target - speed;
  vehicle->motorInput = Mathf::Clamp01(error * 0.5f);
  // Full braking comes at 4 m/s too fast. Near standstill the brake is released, since holding it
  // can start reversing.
  vehicle->brakeInput = speed > 3 ? Mathf::Clamp01(-error * 0.25f) : 0.0f;
}

}  // namespace apex::testing
