// The time trial's run-up and flying start: the clock starts when the vehicle crosses the line.
#include "race/time_trial_config.h"

#include "audio/sound_manager.h"
#include "camera/camera_manager.h"
#include "hud/race_ui.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/physics/collider.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/ghost_vehicle.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {

void TimeTrialConfig::Reflect(TypeBuilder<TimeTrialConfig>&) {}

// Sets up the run-up once: _setUp makes a later re-enable do nothing, so it cannot switch the race
// state or the driver a second time.
void TimeTrialConfig::OnEnable() {
  if (_setUp) return;
  _setUp = true;
  RaceManager* race = RaceManager::instance;
  if (race) race->SwitchRaceState(RaceManager::RaceState::Racing);
  if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();
  if (Statistics* stats = GetComponent<Statistics>()) {
    if (race && race->timeTrialAutoDrive) {
      stats->AIMode();
      // Shown whatever the race's message setting says: the player must know who drives.
      if (RaceUI::instance) RaceUI::instance->ShowRaceInfo("Auto Drive...", 5, Color::white());
    } else {
      stats->PlayerMode();
    }
  }
  // Whichever controller the vehicle has is unlocked, in both modes: the run-up is ridden before
  // the race itself starts.
  if (auto* car = GetComponent<Car_Controller>()) car->controllable = true;
  if (auto* bike = GetComponent<Motorbike_Controller>()) bike->controllable = true;
  if (auto* package = GetComponent<CarPhysicsController>()) package->canControl = true;
}

void TimeTrialConfig::OnTriggerEnter(Collider* other) {
  if (!other || _runningRoutine) return;
  if (other->CompareTag("FinishLine") || other->CompareTag("Finish")) StartRoutine(StartTimeTrial());
}

// The race, the ghost recording and the player's control are all started before the first wait, so
// they begin together at the line. The second of waiting only keeps "GO!" on screen before the
// component removes itself.
Routine TimeTrialConfig::StartTimeTrial() {
  _runningRoutine = true;
  if (RaceUI::instance) RaceUI::instance->SetCountDownText("GO!");
  if (SoundManager* sound = SoundManager::instance)
    sound->PlayDefaultSound(sound->defaultSounds.startRaceSound);
  if (RaceManager* race = RaceManager::instance) race->StartRace();
  if (auto* ghost = GetComponent<GhostVehicle>()) ghost->record = true;
  // After an auto-driven run-up this disables the opponent driver. CheckForBestTime and the
  // ghost's KeepBestLap refuse laps while that driver is active, so the player's laps can count
  // from here on.
  if (Statistics* stats = GetComponent<Statistics>()) stats->PlayerMode();
  co_await WaitForSeconds(1);
  if (RaceUI::instance) RaceUI::instance->SetCountDownText("");
  Destroy(this);
}

}  // namespace apex
