// Gets the player going again when the vehicle is held against an obstacle.
#include "input/stuck_recovery.h"

#include "ai/opponent_control.h"
#include "input/player_control.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {

namespace {

/// Collision-free seconds after the respawn, as the opponent driver asks for its own.
constexpr float kRespawnIgnoreCollisionTime = 3;

}  // namespace

void StuckRecovery::Reflect(TypeBuilder<StuckRecovery>& t) {
  t.Field("walkingSpeed", &StuckRecovery::walkingSpeed)
      .Field("offerAfter", &StuckRecovery::offerAfter)
      .Field("respawnAfter", &StuckRecovery::respawnAfter)
      .Field("holdRadius", &StuckRecovery::holdRadius)
      .Field("fallDepth", &StuckRecovery::fallDepth);
}

void StuckRecovery::OnDisable() { Clear(); }

void StuckRecovery::Clear() {
  stuckSeconds = 0;
  offered = false;
  holding = false;
}

bool StuckRecovery::PlayerRides() const {
  const PlayerControl* input = GetComponent<PlayerControl>();
  if (!input || !input->isActiveAndEnabled()) return false;
  const auto* driver = GetComponent<OpponentControl>();
  return !driver || !driver->isActiveAndEnabled();
}

bool StuckRecovery::PlayerWantsToMove() const {
  if (!PlayerRides()) return false;
  // The last controller present wins, as in the race's own speed readings.
  const VehicleController* vehicle = GetComponent<Car_Controller>();
  if (const auto* bike = GetComponent<Motorbike_Controller>()) vehicle = bike;
  return vehicle && vehicle->controllable && (vehicle->motorInput > 0 || vehicle->brakeInput > 0);
}

void StuckRecovery::Update() {
  RaceManager* race = RaceManager::instance;
  const Statistics* stats = GetComponent<Statistics>();
  const Rigidbody* body = GetComponent<Rigidbody>();
  if (!race || !race->raceStarted || !stats || stats->finishedRace || stats->knockedOut || !body) {
    Clear();
    return;
  }
  const Transform* node = stats->lastPassedNode.get();
  if (fallDepth > 0 && node && PlayerRides() &&
      body->position().y < node->position().y - fallDepth) {
    Clear();
    race->RespawnRacer(transform(), stats->lastPassedNode, kRespawnIgnoreCollisionTime);
    return;
  }
  if (!PlayerWantsToMove()) {
    Clear();
    return;
  }
  const Vector3 at = body->position();
  // Out of the radius it has made headway: the count starts afresh from here if it is slow.
  if (holding && (at - holdFrom).magnitude() > holdRadius) Clear();
  if (!holding) {
    if (body->velocity().magnitude() >= walkingSpeed) return;
    holding = true;
    holdFrom = at;
  }
  stuckSeconds += Time::deltaTime;
  offered = stuckSeconds >= offerAfter;
  if (stuckSeconds < respawnAfter) return;
  Clear();
  race->RespawnRacer(transform(), stats->lastPassedNode, kRespawnIgnoreCollisionTime);
}

}  // namespace apex
