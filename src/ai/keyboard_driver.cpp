// A scripted player at the keyboard: follows the route with on/off key presses a few times a
// second, through the player's own input layer.
#include "ai/keyboard_driver.h"

#include <algorithm>
#include <cmath>

#include "ai/progress_tracker.h"
#include "ai/waypoint_circuit.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/vehicle_controller.h"

namespace apex {

namespace {

/// Route length over which a bend's radius is measured, and the step between samples.
constexpr float kBendWindow = 16;
constexpr float kSampleStep = 6;
/// Farthest the driver looks ahead for bends, world units.
constexpr float kMaxHorizon = 260;
/// Speed below which the vehicle counts as standing, world units per second.
constexpr float kStandingSpeed = 1;

}  // namespace

void KeyboardDriver::Reflect(TypeBuilder<KeyboardDriver>& t) {
  t.Field("decisionInterval", &KeyboardDriver::decisionInterval)
      .Field("cornerGrip", &KeyboardDriver::cornerGrip)
      .Field("braking", &KeyboardDriver::braking)
      .Field("steerLead", &KeyboardDriver::steerLead)
      .Field("steerOn", &KeyboardDriver::steerOn)
      .Field("steerOff", &KeyboardDriver::steerOff)
      .Field("backOutAfter", &KeyboardDriver::backOutAfter)
      .Field("backOutFor", &KeyboardDriver::backOutFor)
      .Field("respawnAfter", &KeyboardDriver::respawnAfter);
  t.Order(ExecutionOrder::kInput);
}

void KeyboardDriver::Update() {
  // Decisions fall on a fixed clock of scaled time: a paused race presses nothing new.
  _sinceDecision += Time::deltaTime;
  if (_sinceDecision + 1e-5f < decisionInterval) return;
  _sinceDecision = 0;
  Decide();
}

void KeyboardDriver::OnDisable() { ReleaseAll(); }

float KeyboardDriver::WantedSpeed(float distance, float topSpeed) const {
  ProgressTracker* tracker = GetComponent<ProgressTracker>();
  WaypointCircuit* route = tracker ? tracker->circuit.get() : nullptr;
  if (!route || route->Length() <= 0) return topSpeed;
  float horizon = std::min(kMaxHorizon, topSpeed * topSpeed / (2 * braking) + kBendWindow);
  float wanted = topSpeed;
  for (float s = 0; s <= horizon; s += kSampleStep) {
    Vector3 here = route->GetRoutePoint(distance + s).direction;
    Vector3 next = route->GetRoutePoint(distance + s + kBendWindow).direction;
    float turn = Vector3::Angle(here, next) * Mathf::Deg2Rad;
    if (turn < 1e-3f) continue;
    float radius = kBendWindow / turn;
    float corner = std::sqrt(cornerGrip * radius);
    // What may be carried into the bend from `s` units before it, braking all the way.
    float carried = std::sqrt(corner * corner + 2 * braking * s);
    wanted = std::min(wanted, carried);
  }
  return wanted;
}

void KeyboardDriver::Decide() {
  RaceManager* race = RaceManager::instance;
  Statistics* stats = GetComponent<Statistics>();
  Rigidbody* body = GetComponent<Rigidbody>();
  VehicleController* vehicle = GetComponent<VehicleController>();
  ProgressTracker* tracker = GetComponent<ProgressTracker>();
  WaypointCircuit* route = tracker ? tracker->circuit.get() : nullptr;
  if (!race || !race->raceStarted || !stats || stats->finishedRace || stats->knockedOut || !body ||
      !vehicle || !route || route->Length() <= 0) {
    ReleaseAll();
    return;
  }

  const Transform* self = transform();
  const float speed = body->velocity().magnitude();
  const float forwardSpeed = Vector3::Dot(body->velocity(), self->forward());
  const float topSpeed = vehicle->topspeedCache / vehicle->SpeedFactor();
  const float distance = tracker->progressDistance;

  // Aim at the route a little ahead, further the faster the vehicle goes.
  float lookAhead = Mathf::Clamp(6 + 0.55f * speed, 9.0f, 36.0f);
  Vector3 aim = self->InverseTransformPoint(route->GetRoutePoint(distance + lookAhead).position);
  float bearing = std::atan2(aim.x, aim.z) * Mathf::Rad2Deg;
  float yawRate = Vector3::Dot(body->angularVelocity(), self->up()) * Mathf::Rad2Deg;
  float predicted = bearing - yawRate * steerLead;

  // Standing still under throttle: back out with the wheel turned the other way, then go on.
  bool standing = speed < kStandingSpeed;
  _stillFor = standing ? _stillFor + decisionInterval : 0;
  if (_backingFor > 0) {
    _backingFor -= decisionInterval;
    Hold(KeyCode::UpArrow, false);
    Hold(KeyCode::DownArrow, true);
    Hold(KeyCode::LeftArrow, bearing > 0);
    Hold(KeyCode::RightArrow, bearing < 0);
    Hold(KeyCode::R, false);
    if (_backingFor <= 0) _stillFor = 0;
    return;
  }
  if (_stillFor >= backOutAfter && _held[kUp]) {
    _backingFor = backOutFor;
    _stillFor = 0;
  }
  Hold(KeyCode::R, respawnAfter > 0 && _stillFor >= respawnAfter);

  // Steering with hysteresis: press past steerOn, hold until within steerOff.
  if (_steer == 0) {
    if (predicted > steerOn) _steer = 1;
    if (predicted < -steerOn) _steer = -1;
  } else if (_steer * predicted < steerOff) {
    _steer = std::fabs(predicted) > steerOn ? (predicted > 0 ? 1 : -1) : 0;
  }
  Hold(KeyCode::RightArrow, _steer > 0);
  Hold(KeyCode::LeftArrow, _steer < 0);

  // Speed: brake above what the coming bends allow, coast just under it, else throttle. Facing
  // well away from the route, lift until the nose comes round.
  float wanted = WantedSpeed(distance, topSpeed);
  if (std::fabs(bearing) > 50) wanted = std::min(wanted, 8.0f);
  bool brake = forwardSpeed > 3 && speed > wanted * 1.06f + 0.5f;
  bool throttle = !brake && speed < wanted;
  Hold(KeyCode::DownArrow, brake);
  Hold(KeyCode::UpArrow, throttle);
}

void KeyboardDriver::Hold(KeyCode key, bool down) {
  for (size_t k = 0; k < kKeys.size(); ++k) {
    if (kKeys[k] != key) continue;
    if (_held[k] == down) return;
    _held[k] = down;
    Input::InjectKey(key, down);
    ++keyChanges;
    return;
  }
}

void KeyboardDriver::ReleaseAll() {
  for (KeyCode key : kKeys) Hold(key, false);
  _steer = 0;
}

}  // namespace apex
