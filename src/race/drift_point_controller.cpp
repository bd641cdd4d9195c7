// Drift scoring: points while sliding at speed, a growing multiplier, banking after a pause,
// and losing the drift on a hard collision.
#include "race/drift_point_controller.h"

#include <cmath>

#include "hud/race_ui.h"
#include "platform/core/number_format.h"
#include "platform/core/time.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

constexpr float kMphPerUnit = 2.237f;
constexpr float kPointsPerSecond = 500;
constexpr float kCrashSpeed = 5;  ///< world units per second of relative speed
constexpr float kCrashGuard = 1;  ///< seconds in which further collisions are ignored

}  // namespace

void DriftPointController::Reflect(TypeBuilder<DriftPointController>& t) {
  t.Field("drifting", &DriftPointController::drifting)
      .Field("minDriftSpeed", &DriftPointController::minDriftSpeed)
      .Field("driftSuccessTime", &DriftPointController::driftSuccessTime)
      .Field("multiplyRate", &DriftPointController::multiplyRate)
      .Field("maxMultiply", &DriftPointController::maxMultiply)
      .Field("driftMultiplier", &DriftPointController::driftMultiplier)
      .Field("totalDriftPoints", &DriftPointController::totalDriftPoints)
      .Field("currentDriftPoints", &DriftPointController::currentDriftPoints)
      .Field("currentDriftTime", &DriftPointController::currentDriftTime)
      .Field("bestDrift", &DriftPointController::bestDrift)
      .Field("longestDrift", &DriftPointController::longestDrift);
}

void DriftPointController::OnEnable() {
  // Drift scoring is for cars: a motorbike's scorer switches itself off for good.
  if (GetComponent<Motorbike_Controller>()) SetEnabled(false);
}

void DriftPointController::Start() {
  controller = GetComponent<Car_Controller>();
  stats = GetComponent<Statistics>();
  rigid = GetComponent<Rigidbody>();
  countedLastDrift = true;
  driftMultiplier = 1;
  lastMultiply = multiplyRate;
}

void DriftPointController::Update() {
  RaceManager* race = RaceManager::instance;
  if (!race || race->_raceState != RaceManager::RaceState::Racing) return;
  float speed = rigid ? rigid->velocity().magnitude() * kMphPerUnit : 0;
  bool wrongWay = stats && stats->goingWrongway;
  if (drifting && minDriftSpeed < speed && !wrongWay) {
    if (controller && controller->onPenaltySurface) return;
    currentDriftPoints += Time::deltaTime * kPointsPerSecond;
    countedLastDrift = false;
    currentDriftTime += Time::deltaTime;
    driftSuccessCounter = 0;
    CountDriftMultiplier();
  } else if (driftSuccessCounter >= driftSuccessTime) {
    if (countedLastDrift) return;
    countedLastDrift = true;
    SuccessfulDrift();
  } else {
    driftSuccessCounter += Time::deltaTime;
  }
  if (stats && stats->finishedRace && currentDriftPoints > 0 && !countedFinalDrift) {
    countedFinalDrift = true;
    SuccessfulDrift();
  }
}

void DriftPointController::CountDriftMultiplier() {
  if (driftMultiplier < maxMultiply && currentDriftTime > lastMultiply) {
    driftMultiplier += 1;
    lastMultiply += multiplyRate;
  }
}

void DriftPointController::SuccessfulDrift() {
  if (currentDriftPoints <= 0) return;
  if (currentDriftTime > longestDrift) longestDrift = currentDriftTime;
  float banked = currentDriftPoints * static_cast<float>(driftMultiplier);
  // The best drift is compared as it is stored, multiplier included.
  if (banked > bestDrift) bestDrift = banked;
  ShowStatus("+ " + NumberFormat::N0(banked), Color(0, 1, 0, 1));
  totalDriftPoints += static_cast<float>(driftMultiplier) * std::trunc(currentDriftPoints);
  driftMultiplier = 1;
  currentDriftPoints = 0;
  currentDriftTime = 0;
  lastMultiply = multiplyRate;
}

void DriftPointController::FailedDrift() {
  ShowStatus("Drift Failed!", Color(1, 0, 0, 1));
  currentDriftPoints = 0;
  currentDriftTime = 0;
  driftMultiplier = 1;
  lastMultiply = multiplyRate;
}

void DriftPointController::OnCollisionEnter(const Collision& collision) {
  if (Time::time <= lastcrash) return;
  lastcrash = Time::time + kCrashGuard;
  if (currentDriftTime > 0 && collision.relativeVelocity.magnitude() >= kCrashSpeed) FailedDrift();
}

void DriftPointController::ShowStatus(const std::string& text, const Color& c) {
  // The routine belongs to the HUD, so it ends with the HUD and never outlives its widgets.
  if (RaceUI* hud = RaceUI::instance) hud->StartRoutine(hud->ShowDriftRaceInfo(text, c));
}

}  // namespace apex
