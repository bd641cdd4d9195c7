// The computer-controlled driver: follows the route target, senses racers, overtakes, reverses out
// of trouble, asks for a respawn, obeys brake zones and fires nitro.
#include "ai/opponent_control.h"

#include <cmath>

#include "ai/brakezone.h"
#include "ai/progress_tracker.h"
#include "ai/route_surface.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/raycast_hit.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/wheels.h"

namespace apex {

namespace {

/// Speed at or below which the driver counts as stuck, display units.
constexpr float kStuckSpeed = 3;
/// Seconds of being stuck with an obstacle ahead before reversing, and seconds of reversing.
constexpr float kReverseAfter = 3;
constexpr float kReverseTime = 3;
/// World units from where the driver slowed that still count as stuck.
constexpr float kStuckRadius = 2;
/// A racer this close ahead (world units) halves the required speed.
constexpr float kCloseAhead = 5;
/// The overtake ends when the other racer is this far behind, or this far away in any direction.
constexpr float kOvertakeBehindDistance = 5;
constexpr float kOvertakeAwayDistance = 20;
/// Collision-free time of a respawn the driver asks for, seconds.
constexpr float kRespawnIgnoreCollisionTime = 3;
/// Seconds a nitro trigger holds the request.
constexpr float kNitroTriggerSeconds = 5;

}  // namespace

void OpponentControl::Reflect(TypeBuilder<OpponentControl>& t) {
  t.Field("difficulty", &OpponentControl::difficulty)
      .Field("accelerationSensitivity", &OpponentControl::accelerationSensitivity)
      .Field("accelerationWander", &OpponentControl::accelerationWander)
      .Field("accelerationFluctationRate", &OpponentControl::accelerationFluctationRate)
      .Field("brakeSensitivity", &OpponentControl::brakeSensitivity)
      .Field("steerSensitivity", &OpponentControl::steerSensitivity)
      .Field("avoidanceSensitivity", &OpponentControl::avoidanceSensitivity)
      .Field("maxWanderDistance", &OpponentControl::maxWanderDistance)
      .Field("wanderRate", &OpponentControl::wanderRate)
      .Field("cautionSpeed", &OpponentControl::cautionSpeed)
      .Field("overtakeStrength", &OpponentControl::overtakeStrength)
      .Field("nitroProbability", &OpponentControl::nitroProbability)
      .Field("cautionAngle", &OpponentControl::cautionAngle)
      .Field("cautionAmount", &OpponentControl::cautionAmount)
      .Field("maxOvertakeTime", &OpponentControl::maxOvertakeTime)
      .Field("randomBehaviour", &OpponentControl::randomBehaviour)
      .Field("forwardDistance", &OpponentControl::forwardDistance)
      .Field("forwardLateralDistance", &OpponentControl::forwardLateralDistance)
      .Field("sidewayDistance", &OpponentControl::sidewayDistance)
      .Field("angleDistance", &OpponentControl::angleDistance)
      .Field("fullPaceGrip", &OpponentControl::fullPaceGrip)
      .Field("surfaceLookAhead", &OpponentControl::surfaceLookAhead)
      .Field("surfaceLookAheadDistance", &OpponentControl::surfaceLookAheadDistance)
      .Field("sensorHeight", &OpponentControl::sensorHeight)
      .Field("respawnTime", &OpponentControl::respawnTime)
      .Field("brakeSpeed", &OpponentControl::brakeSpeed);
  t.Order(ExecutionOrder::kDriver);
}

bool OpponentControl::OwnRoutine::Running() const {
  return handle.valid() && Runtime::Get().RoutineRunning(handle.id);
}

bool OpponentControl::OwnRoutine::RunningElsewhere() const {
  return Running() && handle.id != Runtime::Get().currentRoutine();
}

void OpponentControl::OwnRoutine::Claim() {
  handle = RoutineHandle{Runtime::Get().currentRoutine()};
}

void OpponentControl::Awake() {
  stats = GetComponent<Statistics>();
  car_controller = GetComponent<Car_Controller>();
  bike_controller = GetComponent<Motorbike_Controller>();
  pcar_controller = GetComponent<CarPhysicsController>();
  progress = GetComponent<ProgressTracker>();
  // The package controller then takes its inputs from this component instead of the devices.
  if (pcar_controller) pcar_controller->externalControl = true;
  randomValue = Random::value() * 100;
}

void OpponentControl::OnEnable() {
  if (_firstEnable.Begin()) {
    ApplyDifficulty(difficulty);
    RandomizeAIBehaviour();
  }
  // A routine dies with its object when that is deactivated; its flag must not outlive it, or
  // the driver would reverse (or hold its overtake line) for ever once reactivated.
  if (overtakeNow && !_overtakeRoutine.Running()) {
    overtakeNow = false;
    EndOvertake();
  }
  if (reverse && !_reverseRoutine.Running()) {
    reverse = false;
    reverseTimer = 0;
  }
}

void OpponentControl::Start() {
  // The tyre that grips worst on loose ground sets how the vehicle fares there.
  std::vector<Wheels*> tyres = GetComponentsInChildren<Wheels>(true);
  if (!tyres.empty()) {
    tyreOffRoadGrip = tyres.front()->offRoadGrip;
    for (const Wheels* tyre : tyres) tyreOffRoadGrip = std::min(tyreOffRoadGrip, tyre->offRoadGrip);
  }
  if (ProgressTracker* tracker = progress; tracker && tracker->circuit && !routeSurface)
    routeSurface = RouteSurface::For(*tracker->circuit);
}

void OpponentControl::SetDifficulty(AiDifficulty newDifficulty) { ApplyDifficulty(newDifficulty); }

void OpponentControl::ApplyDifficulty(AiDifficulty newDifficulty) {
  switch (newDifficulty) {
    case AiDifficulty::Custom:
      return;
    case AiDifficulty::Easy:
      accelerationSensitivity = 0.2f;
      accelerationWander = 1;
      brakeSensitivity = 0.5f;
      nitroProbability = Random::Range(0.0f, 0.25f);
      break;
    case AiDifficulty::Meduim:
      accelerationSensitivity = 0.8f;
      accelerationWander = 0.3f;
      brakeSensitivity = 1;
      nitroProbability = Random::Range(0.25f, 0.75f);
      break;
    case AiDifficulty::Hard:
      accelerationSensitivity = 1;
      accelerationWander = 0;
      brakeSensitivity = 1;
      nitroProbability = Random::Range(0.5f, 1.0f);
      break;
    default:
      return;  // a value outside the enumeration (bad content) changes nothing
  }
  difficulty = newDifficulty;
}

void OpponentControl::RandomizeAIBehaviour() {
  if (!randomBehaviour) return;
  wanderRate = Random::Range(0.01f, 0.25f);
  accelerationFluctationRate = Random::Range(0.1f, 1.0f);
}

void OpponentControl::Update() {
  // The rays look again only once a physics step has moved the world since they last looked:
  // frames drawn faster than the steps would only repeat what they saw.
  if (_stepSinceSensors) {
    _stepSinceSensors = false;
    Sensors();
  }
  CheckIfStuck();
}

bool OpponentControl::IsRacerHit(const RaycastHit& hit) {
  SceneObject* object = hit.gameObject();
  Transform* root = hit.root();
  if (!object || !root) return false;
  if (object->layer() == Layers::NameToLayer("IgnoreCollision")) return false;
  return root->GetComponent<Statistics>() != nullptr;
}

bool OpponentControl::CastSensor(const Vector3& origin, const Vector3& direction, float length,
                                 const Rigidbody* self, RaycastHit& hit, bool& racer) const {
  racer = false;
  // The rays start inside this vehicle; its own colliders are never an obstacle.
  if (!Physics::RaycastIgnoring(origin, direction, hit, length, Physics::kAllLayers, self))
    return false;
  racer = IsRacerHit(hit);
  return true;
}

void OpponentControl::Sensors() {
  avoidanceSteer = 0;
  somethingFront = false;
  somethingLeft = false;
  somethingRight = false;

  const Transform* body = transform();
  const Vector3 origin = body->position() + Vector3::up() * sensorHeight;
  const Vector3 forward = body->forward();
  const Vector3 up = body->up();
  const Vector3 lateral = body->right() * forwardLateralDistance;
  const float avoid = 0.5f * avoidanceSensitivity;
  RaycastHit hit;
  bool racer = false;
  const Rigidbody* self = GetComponent<Rigidbody>();  // once for all seven rays

  // Front centre: a racer ahead is the one to overtake.
  if (CastSensor(origin, forward, forwardDistance, self, hit, racer)) {
    somethingFront = true;
    if (racer) {
      overtakeTarget = hit.transform();
      if (aiState != AiState::Overtaking) StartRoutine(AttemptOvertake());
      if (hit.distance <= kCloseAhead) requiredSpeed *= 0.5f;
    }
  }
  for (const Vector3& side : {origin + lateral, origin - lateral}) {
    if (CastSensor(side, forward, forwardDistance, self, hit, racer)) {
      somethingFront = true;
      if (racer && hit.distance <= kCloseAhead) requiredSpeed *= 0.5f;
    }
  }

  // Diagonal and side rays, in the order right, left, right, left: the last racer seen sets the
  // avoidance, steering away from it.
  struct SideRay {
    float angle;
    float length;
    bool right;
  };
  for (const SideRay& ray :
       {SideRay{30, angleDistance, true}, SideRay{-30, angleDistance, false},
        SideRay{90, sidewayDistance, true}, SideRay{-90, sidewayDistance, false}}) {
    Vector3 direction = Quaternion::AngleAxis(ray.angle, up) * forward;
    if (!CastSensor(origin, direction, ray.length, self, hit, racer)) continue;
    (ray.right ? somethingRight : somethingLeft) = true;
    if (racer) avoidanceSteer = ray.right ? -avoid : avoid;
  }
}

void OpponentControl::CheckIfStuck() {
  RaceManager* race = RaceManager::instance;
  if (!race || !race->raceStarted || !stats || stats->finishedRace || stats->knockedOut) return;
  // Slow counts, as does staying near where it slowed whatever the speed reads, so readings
  // flicking above the stuck speed while rocking against an obstacle do not restart the count.
  const Vector3 at = transform()->position();
  bool nearSlowSpot = stuckTimer > 0 && (at - lastStuckPos).magnitude() <= kStuckRadius;
  if (currentSpeed <= kStuckSpeed || nearSlowSpot) {
    if (stuckTimer == 0) lastStuckPos = at;
    stuckTimer += Time::deltaTime;
    if (stuckTimer >= kReverseAfter && !reverse && somethingFront) StartRoutine(Reverse());
  } else {
    stuckTimer = 0;
  }
  if (stuckTimer >= respawnTime) RespawnRacer();
}

void OpponentControl::RespawnRacer() {
  stuckTimer = 0;
  if (RaceManager* race = RaceManager::instance; race && stats)
    race->RespawnRacer(transform(), stats->lastPassedNode, kRespawnIgnoreCollisionTime);
}

void OpponentControl::FixedUpdate() {
  _stepSinceSensors = true;
  if (!stats) return;
  // The last controller present wins, as in the race's own speed readings.
  float controllerTopSpeed = 0;
  if (Car_Controller* car = car_controller) {
    currentSpeed = car->currentSpeed;
    controllerTopSpeed = car->topSpeed;
  }
  if (Motorbike_Controller* bike = bike_controller) {
    currentSpeed = bike->currentSpeed;
    controllerTopSpeed = bike->topSpeed;
  }
  if (CarPhysicsController* package = pcar_controller) {
    currentSpeed = package->speed();
    controllerTopSpeed = package->maxSpeed;
  }
  surfacePace = SurfacePace();
  topSpeed = brakezone || stats->knockedOut ? brakeSpeed : controllerTopSpeed * surfacePace;
  NavigateAI();
}

float OpponentControl::SurfacePace() const {
  const ProgressTracker* tracker = progress;
  RouteSurface* ground = routeSurface;
  if (!(fullPaceGrip > 0) || !tracker || !ground) return 1;
  const Rigidbody* rigid = GetComponent<Rigidbody>();
  const float speed = rigid ? rigid->velocity().magnitude() : 0.0f;
  const float span = std::max(speed * surfaceLookAhead, 0.0f) + surfaceLookAheadDistance;
  const float grip = ground->LeastTyreGrip(tracker->progressDistance, span, tyreOffRoadGrip);
  return Mathf::Clamp01(grip / fullPaceGrip);
}

void OpponentControl::NavigateAI() {
  if (pcar_controller && !pcar_controller->canControl) return;
  target = stats ? stats->target : Ref<Transform>();
  if (!target) return;
  const Transform* body = transform();

  aproachingAngle = Vector3::Angle(target->forward(), body->forward());
  const Rigidbody* rigid = GetComponent<Rigidbody>();
  spinningAngle = rigid ? rigid->angularVelocity().magnitude() * cautionAmount : 0;
  // A zero caution angle means any deviation at all is full caution.
  float caution = std::max(spinningAngle, aproachingAngle);
  cautionRequired =
      cautionAngle > 0 ? Mathf::Clamp01(caution / cautionAngle) : (caution > 0 ? 1.0f : 0.0f);
  requiredSpeed = topSpeed + (topSpeed * cautionSpeed - topSpeed) * cautionRequired;

  const float now = Time::time;
  float side =
      aiState == AiState::Overtaking
          ? avoidOffset
          : maxWanderDistance * (2 * Mathf::PerlinNoise(now * wanderRate, randomValue) - 1);
  offsetTargetPos = target->position() + target->right() * side;

  throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
  throttle = Mathf::Clamp((requiredSpeed - currentSpeed) * throttleSensitvity, -1.0f, 1.0f);
  throttle *=
      (1 - accelerationWander) +
      Mathf::PerlinNoise(now * accelerationFluctationRate, randomValue) * accelerationWander;

  steerVector = body->InverseTransformPoint(offsetTargetPos);
  targetAngle = std::atan2(steerVector.x, steerVector.z) * 57.29578f;
  newSteer = Mathf::Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * Mathf::Sign(currentSpeed);

  FeedInput(throttle, throttle, newSteer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
  float motorInput = Mathf::Clamp(motor, 0.0f, 1.0f);
  float brakeInput = -Mathf::Clamp(brake, -1.0f, 0.0f);
  float steerInput = steer;
  if (reverse) {
    // Full brake makes the vehicle controller drive backwards; the steering mirrors for it.
    motorInput = 0;
    brakeInput = 1;
    steerInput = -steer;
  }
  steerInput += 2 * avoidanceSteer;

  if (Car_Controller* car = car_controller) {
    car->motorInput = motorInput;
    car->brakeInput = brakeInput;
    car->handbrakeInput = 0;
    car->steerInput = steerInput;
  }
  if (Motorbike_Controller* bike = bike_controller) {
    bike->motorInput = motorInput;
    bike->brakeInput = brakeInput;
    bike->steerInput = steerInput;
  }
  if (CarPhysicsController* package = pcar_controller) {
    package->throttleInput = motorInput;
    package->brakeInput = brakeInput;
    package->handbrakeInput = 0;
    package->steerInput = steerInput;
  }
}

Routine OpponentControl::AttemptOvertake() {
  // One overtake at a time: a second start while one runs would double the clock and fight
  // over the aim offset.
  if (_overtakeRoutine.RunningElsewhere()) co_return;
  _overtakeRoutine.Claim();
  aiState = AiState::Overtaking;
  overtakeNow = true;

  while (overtakeNow) {
    Transform* other = overtakeTarget;
    overtakeCounter += Time::deltaTime;
    if (overtakeCounter > maxOvertakeTime || !other) {
      // Out of time, or the racer being overtaken is gone: nothing left to pull out for.
      overtakeNow = false;
      EndOvertake();
      co_return;
    }
    const Transform* body = transform();
    Vector3 p = body->InverseTransformPoint(other->position());
    avoidOffset = -overtakeStrength * Mathf::Sign(std::atan2(p.x, p.z));

    // The overtake is over once the racer is well behind or far away; it ends exactly like a
    // timed-out one, so the routine stops and the next racer ahead can start a fresh one.
    Vector3 toOther = other->position() - body->position();
    float distance = PositionDifference(other->position(), body->position());
    bool behind = Vector3::Angle(body->forward(), toOther) > 90;
    if ((behind && distance > kOvertakeBehindDistance) || distance > kOvertakeAwayDistance) {
      overtakeNow = false;
      EndOvertake();
      co_return;
    }
    co_await NextFrame();
  }
}

void OpponentControl::EndOvertake() {
  aiState = AiState::FollowingPath;
  overtakeCounter = 0;
}

Routine OpponentControl::Reverse() {
  if (_reverseRoutine.RunningElsewhere()) co_return;
  _reverseRoutine.Claim();
  reverse = true;
  while (reverse) {
    if (reverseTimer < kReverseTime) {
      reverseTimer += Time::deltaTime;
    } else {
      reverse = false;
      reverseTimer = 0;
      co_return;
    }
    co_await NextFrame();
  }
}

Routine OpponentControl::UseNitro(float seconds) {
  if (!enabled() || (stats && stats->knockedOut)) co_return;
  if (Ref<Car_Controller> car = car_controller) {
    if (car->usingNitro) co_return;
    // A car fires only with a free road ahead; the request is held (and cleared) either way.
    car->usingNitro = !somethingFront;
    co_await WaitForSeconds(seconds);
    if (car) car->usingNitro = false;
  }
  if (Ref<Motorbike_Controller> bike = bike_controller) {
    if (bike->usingNitro) co_return;
    bike->usingNitro = true;
    co_await WaitForSeconds(seconds);
    if (bike) bike->usingNitro = false;
  }
}

void OpponentControl::OnCollisionEnter(const Collision& collision) {
  if (!collision.collider || !collision.transform) return;
  SceneObject* object = collision.collider->gameObject();
  Transform* root = collision.transform->root();
  if (!object || !root || object->layer() == Layers::NameToLayer("IgnoreCollision")) return;
  if (!root->GetComponent<Statistics>()) return;
  Vector3 toOther = root->position() - transform()->position();
  if (Vector3::Angle(transform()->forward(), toOther) >= 90) return;
  overtakeTarget = root;
  if (aiState != AiState::Overtaking) StartRoutine(AttemptOvertake());
}

void OpponentControl::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("NitroTrigger")) return;
  if (Random::Range(0.0f, 1.0f) <= nitroProbability) StartRoutine(UseNitro(kNitroTriggerSeconds));
}

void OpponentControl::OnTriggerStay(Collider* other) {
  const Brakezone* zone = other ? other->GetComponent<Brakezone>() : nullptr;
  if (!zone) return;
  brakezone = true;
  brakeSpeed = zone->targetSpeed;
}

void OpponentControl::OnTriggerExit(Collider* other) {
  if (other && other->GetComponent<Brakezone>()) brakezone = false;
}

}  // namespace apex
