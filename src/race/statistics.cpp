// A racer's scorecard and per-racer race work: route nodes, laps, clocks, checkpoints, wrong way.
#include "race/statistics.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "ai/opponent_control.h"
#include "audio/sound_manager.h"
#include "hud/race_ui.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_settings.h"
#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "race/add_component_if_built.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/speed_trap_unit.h"
#include "replay/ghost_vehicle.h"

namespace apex {
namespace {

using RaceType = RaceManager::RaceType;
using TimerType = RaceManager::TimerType;

/// A speed as plain decimal text: whole speeds without a fraction ("152"), others in their
/// shortest form.
std::string SpeedText(float speed) {
  // The bound on the magnitude keeps the cast to long long well in range. A speed of 152.0 passes
  // the trunc test and prints as "152"; 88.5 fails it and goes to to_chars, which gives "88.5".
  if (std::isfinite(speed) && speed == std::trunc(speed) && std::fabs(speed) < 2e9f)
    return std::to_string(static_cast<long long>(speed));
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, speed);
  if (ec != std::errc()) return "0";
  // to_chars writes no terminating zero, so the string is built from the range up to `end`.
  return std::string(buffer, end);
}

}  // namespace

void Statistics::Reflect(TypeBuilder<Statistics>& t) {
  t.Field("racerDetails", &Statistics::racerDetails)
      .Field("rank", &Statistics::rank)
      .Field("lap", &Statistics::lap)
      .Field("checkpoint", &Statistics::checkpoint)
      .Field("currentLapTime", &Statistics::currentLapTime)
      .Field("prevLapTime", &Statistics::prevLapTime)
      .Field("totalRaceTime", &Statistics::totalRaceTime)
      .Field("bestLapTime", &Statistics::bestLapTime)
      .Field("lastPassedNode", &Statistics::lastPassedNode)
      .Field("target", &Statistics::target)
      .Field("currentNodeNumber", &Statistics::currentNodeNumber)
      .Field("path", &Statistics::path)
      .Field("checkpoints", &Statistics::checkpoints)
      .Field("finishedRace", &Statistics::finishedRace)
      .Field("knockedOut", &Statistics::knockedOut)
      .Field("goingWrongway", &Statistics::goingWrongway)
      .Field("passedAllNodes", &Statistics::passedAllNodes)
      .Field("infiniteLaps", &Statistics::infiniteLaps)
      .Field("speedRecord", &Statistics::speedRecord);
}

// The tag decides, not who is driving: the player's vehicle still counts as the player's while
// OpponentControl rides it. CheckForBestTime therefore tests the driver separately.
bool Statistics::IsPlayer() const { return gameObject()->CompareTag("Player"); }

void Statistics::ShowRaceInfo(const std::string& text, float seconds) {
  if (RaceUI::instance) RaceUI::instance->ShowRaceInfo(text, seconds, Color::white());
}

void Statistics::Start() {
  // A vehicle placed in a scene without a race stays inert.
  if (!RaceManager::instance) {
    SetEnabled(false);
    return;
  }
  FindPath();
  FindCheckpoints();
  Initialize();
}

// Rebuilds the route in the order the hierarchy walk returns the nodes. GetPath steps through
// `path` by index, so that order is the order in which nodes must be passed. Without a container
// the present route is left as it is.
void Statistics::FindPath() {
  RaceManager* race = RaceManager::instance;
  if (!race || !race->pathContainer) return;
  path.clear();
  for (Transform* node : race->pathContainer->GetHierarchy(false)) path.emplace_back(node);
  passednodes.assign(path.size(), false);
  // Gives CheckForRespawn a node to name before the racer has passed its first one.
  if (!path.empty()) lastPassedNode = path.front();
}

void Statistics::FindCheckpoints() {
  RaceManager* race = RaceManager::instance;
  if (!race || !race->checkpointContainer) return;
  // In a race type that is neither SpeedTrap nor Checkpoints both flags below stay false, the list
  // ends up empty and OnTriggerEnter finds nothing to score.
  checkpoints.clear();
  // Only one checkpoint type counts, and only in its own race type.
  bool speedTrap = race->_raceType == RaceType::SpeedTrap;
  bool timed = race->_raceType == RaceType::Checkpoints;
  std::vector<Checkpoint*> below =
      race->checkpointContainer->gameObject()->GetComponentsInChildren<Checkpoint>();
  for (Checkpoint* c : below) {
    // The search can also return a Checkpoint on the container itself, which is not a checkpoint
    // of the route.
    if (c->gameObject() == race->checkpointContainer->gameObject()) continue;
    bool keep = (speedTrap && c->checkpointType == Checkpoint::CheckpointType::Speedtrap) ||
                (timed && c->checkpointType == Checkpoint::CheckpointType::TimeCheckpoint);
    if (keep) checkpoints.emplace_back(c->transform());
  }
  // Runs parallel to `checkpoints`: OnTriggerEnter uses one index for both lists, so they must be
  // resized together.
  passedcheckpoints.assign(checkpoints.size(), false);
}

// Sets the value the lap timer starts from: a time budget for the types tested below, 0 otherwise.
// Whether the timer then runs up or down depends on race->timerType, which CalculateRaceTimes
// reads, and not on the race type tested here.
void Statistics::Initialize() {
  RaceManager* race = RaceManager::instance;
  lap = 1;
  _lapTimeCounter = 0;
  if (race) {
    if (race->_raceType == RaceType::Checkpoints) {
      _lapTimeCounter = race->initialCheckpointTime;
    } else if (race->_raceType == RaceType::Elimination) {
      _lapTimeCounter = race->eliminationTime;
    } else if (race->_raceType == RaceType::Drift && race->timeLimit) {
      _lapTimeCounter = race->driftTimeLimit;
    }
    infiniteLaps = race->_raceType == RaceType::TimeTrial;
  }
}

// The order matters for the last step: CheckForRespawn uses the lastPassedNode that GetPath may
// have just moved and the goingWrongway flag that CheckForWrongway has just set.
void Statistics::Update() {
  GetPath();
  CalculateRaceTimes();
  CheckForWrongway();
  CheckForRespawn();
}

// Tests only the node at currentNodeNumber, so nodes count in route order and at most one is
// passed per frame. The distance is taken from the look-ahead target, not from the vehicle itself.
void Statistics::GetPath() {
  // A racer without a route has nothing to pass.
  if (path.empty() || !target) return;
  // The index is a public, reflected field and the route can be rebuilt under it, so it is brought
  // back into range before it is used to index `path`.
  if (currentNodeNumber < 0 || currentNodeNumber >= static_cast<int>(path.size()))
    currentNodeNumber = 0;
  if (passednodes.size() != path.size()) passednodes.assign(path.size(), false);

  size_t current = static_cast<size_t>(currentNodeNumber);
  if (Transform* node = path[current].get()) {
    // The node is measured in the target's local space, so a scale on the target would stretch or
    // shrink the pass distance. At scale 1, a node 8 units away is within the limit of 10.
    Vector3 local = target->InverseTransformPoint(node->position());
    if (local.magnitude() <= _registerDistance) {
      passednodes[current] = true;
      ++currentNodeNumber;
      // Stores the node before the one just reached, because the target runs ahead of the vehicle.
      // With ten nodes, reaching node 4 stores node 3, and reaching node 0 stores node 9.
      lastPassedNode = current == 0 ? path.back() : path[current - 1];
    }
  }
  // Looks at the last node's flag only. The target may mark node 0 of the next lap before the
  // vehicle crosses the line, and NewLap then clears that mark; the new lap can still be completed
  // because node 0 is not asked about again.
  passedAllNodes = passednodes.back();
  if (currentNodeNumber >= static_cast<int>(path.size())) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
  RaceManager* race = RaceManager::instance;
  float dt = Time::deltaTime;
  // The clocks stand still before the start and once the racer is out, finished or taken off. The
  // two texts at the end are still formatted in those frames, so they show the stopped values.
  if (race && race->raceStarted && !knockedOut && !finishedRace && !takenOff) {
    if (race->timerType == TimerType::CountUp) {
      _lapTimeCounter += dt;
    } else {
      _lapTimeCounter -= dt;
      // Running out of time knocks the racer out in a Checkpoints race and finishes a Drift race.
      // Both set a flag that closes the test above, so this happens once. In other race types
      // nothing happens here at 0 and the timer goes on below it.
      if (_lapTimeCounter <= 0) {
        if (race->_raceType == RaceType::Checkpoints) {
          knockedOut = true;
          race->KnockoutRacer(this);
        } else if (race->_raceType == RaceType::Drift) {
          FinishRace();
        }
      }
    }
    _totalTimeCounter += dt;
  }
  currentLapTime = RaceManager::FormatTime(_lapTimeCounter);
  totalRaceTime = RaceManager::FormatTime(_totalTimeCounter);
}

// A racer counts as going the wrong way after a full second of being turned round without a break;
// one frame outside the conditions resets the timer. The flag is read from the timer before this
// frame's update, so it rises and falls one frame after the timer does.
void Statistics::CheckForWrongway() {
  goingWrongway = _wrongwayTimer >= 1;
  if (!target) {
    _wrongwayTimer = 0;
    return;
  }
  Rigidbody* body = GetComponent<Rigidbody>();
  // Without a rigidbody the speed is 0, which keeps the timer at 0.
  float speed = body ? body->velocity().magnitude() : 0;
  bool turnedRound = false;
  if (speed >= 5) {  // the angles are worked out only for a racer fast enough to count
    // The yaw difference is taken as the engine reports the angles (0..360), without wrapping.
    float d = std::fabs(target->eulerAngles().y - transform()->eulerAngles().y);
    // With the target at yaw 10 and the vehicle at 190 the difference is 180, inside the window.
    // Yaws of 350 and 10 give 340, outside it, although the two differ by just 20 degrees.
    turnedRound = d >= 120 && d <= 230;
  }
  if (turnedRound) {
    _wrongwayTimer += Time::deltaTime;
  } else {
    _wrongwayTimer = 0;
  }
}

void Statistics::CheckForRespawn() {
  // It takes both flags together, or takenOff, to stop the check. A racer that has finished and
  // rides on under the opponent driver is still picked up when it lies on its side.
  if ((finishedRace && knockedOut) || takenOff) return;
  RaceManager* race = RaceManager::instance;
  float roll = transform()->localEulerAngles().z;
  // Roll is reported as 0..360, so a lean of 30 degrees reads as 30 or 330 and stays outside the
  // range. Between 80 and 280 the vehicle is tipped more than 80 degrees to either side.
  bool needsHelp =
      (roll > 80 && roll < 280) || (race && race->forceWrongwayRespawn && goingWrongway);
  if (!needsHelp) {
    _reviveTimer = 0;
    return;
  }
  // The 5 seconds must be unbroken, since one frame without need resets the timer. For a wrong-way
  // racer they begin after the second that raises goingWrongway, so the respawn comes about 6
  // seconds after turning round.
  _reviveTimer += Time::deltaTime;
  if (_reviveTimer >= 5) {
    if (race) race->RespawnRacer(transform(), lastPassedNode, 3);
    _reviveTimer = 0;
  }
}

void Statistics::NewLap() {
  if (finishedRace || knockedOut || takenOff) return;
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  // The lap is spent: a second finish-line report in the same physics step counts nothing.
  passedAllNodes = false;

  // Both values are saved before CheckForBestTime, which compares _prevLapCounter and, through the
  // ghost, has CacheValues read it too. The timer reset must stay below that call, because
  // CheckForBestTime also reads _lapTimeCounter.
  prevLapTime = currentLapTime;
  _prevLapCounter = _lapTimeCounter;
  CheckForBestTime();
  passednodes.assign(passednodes.size(), false);
  passedcheckpoints.assign(passedcheckpoints.size(), false);
  ++lap;

  // With totalLaps 3, completing lap 2 raises `lap` to 3 and shows the message; completing lap 3
  // raises it to 4 and finishes the race. With a single lap the message does not appear, as `lap`
  // goes straight from 1 to 2.
  if (!infiniteLaps) {
    if (lap == race->totalLaps && race->showRaceInfoMessages && IsPlayer())
      ShowRaceInfo("Final Lap!", 2);
    if (lap > race->totalLaps && !knockedOut && !finishedRace) FinishRace();
  }
  // A count-down timer holds the time left for the race and carries over into the next lap.
  if (race->timerType != TimerType::CountDown) _lapTimeCounter = 0;

  // Fires when the second-to-last racer completes a lap: with 4 racers left, the one ranked 3
  // triggers it and whoever is in last place is knocked out.
  if (race->_raceType == RaceType::LapKnockout && RankManager::instance &&
      RankManager::instance->currentRacers == rank + 1)
    race->KnockoutRacer(race->GetLastPlace());
}

// The flag is set before anything else, so a further call, including one made from within EndRace,
// returns at once. The player's result is logged and reported first; then the vehicle goes to the
// opponent driver or has its input disabled, for player and opponents alike.
void Statistics::FinishRace() {
  if (finishedRace) return;
  finishedRace = true;
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  if (IsPlayer()) {
    // One line a developer's script (or a person reading the log) can take the result from; the
    // frame rate is the average since the program started, loading included.
    const float realtime = Time::realtimeSinceStartup;
    const double fps = realtime > 0 ? static_cast<double>(Time::frameCount) / realtime : 0.0;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", fps);
    // `lap` is the lap being ridden, so the laps completed are one fewer. That holds both after
    // NewLap has raised it and when a Drift race times out in mid-lap.
    Debug::Log("Race finished: place " + std::to_string(rank) + ", laps " +
               std::to_string(lap - 1) + ", best lap " + bestLapTime + ", race time " +
               RaceManager::FormatTime(_totalTimeCounter) + ", " + rate +
               " FPS on average since start");
    race->EndRace(rank);
  }
  if (race->continueAfterFinish) {
    AIMode();
  } else {
    RaceManager::DisableRacerInput(gameObject());
  }
}

// Relies on NewLap having just copied _lapTimeCounter to _prevLapCounter. It keeps two separate
// records: the best lap of this race, which steers the ghost, and the stored best time of the
// track.
void Statistics::CheckForBestTime() {
  RaceManager* race = RaceManager::instance;
  // 0 stands for no best lap yet. After a first lap of 62.0, a lap of 60.5 becomes the new best
  // and gives the ghost a new recording, while a lap of 63.0 makes the ghost ride the cached one
  // again.
  if (_bestLapCounter == 0) {
    _bestLapCounter = _lapTimeCounter;
    bestLapTime = RaceManager::FormatTime(_bestLapCounter);
    GhostVehicleLogic(true, false);
  } else if (_bestLapCounter > _prevLapCounter) {
    _bestLapCounter = _prevLapCounter;
    bestLapTime = RaceManager::FormatTime(_bestLapCounter);
    GhostVehicleLogic(false, true);
  } else if (_bestLapCounter < _prevLapCounter) {
    GhostVehicleLogic(false, false);
  }

  // The stored best lap is a lap time; a count-down timer holds the time left instead, which
  // would overwrite the track's best lap with an unrelated number.
  if (!IsPlayer() || !race || race->timerType != TimerType::CountUp) return;
  // A lap the opponent driver rode (a headless race rides the player's vehicle so) is not the
  // player's own and never becomes the track's best time.
  if (const auto* driver = GetComponent<OpponentControl>(); driver && driver->isActiveAndEnabled())
    return;
  Store& store = Store::Main();
  const std::string scene = SceneManager::GetActiveScene().name();
  // Both keys carry the scene name, so each scene has its own record. Comparisons use the number;
  // the text is the same time already formatted.
  const std::string textKey = "BestTime" + scene;
  const std::string floatKey = "BestTimeFloat" + scene;
  auto announce = [&] {
    if (race->showRaceInfoMessages) ShowRaceInfo("New best time!", 2);
  };
  // After a first record is stored, the comparison below finds the same value and not a greater
  // one, so the message is shown once.
  if (!store.HasKey(floatKey)) {
    store.SetString(textKey, RaceManager::FormatTime(_lapTimeCounter));
    store.SetFloat(floatKey, std::fabs(_lapTimeCounter));
    announce();
  }
  if (store.GetFloat(floatKey) > _lapTimeCounter) {
    store.SetString(textKey, RaceManager::FormatTime(_lapTimeCounter));
    store.SetFloat(floatKey, _lapTimeCounter);
    announce();
  }
}

// The order is essential. First the ghost's live lists are made to hold the lap to be shown, then
// CreateGhostVehicle is given the vehicle with those lists in place, and last they are emptied so
// that recording the next lap starts from nothing.
void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
  RaceManager* race = RaceManager::instance;
  GhostVehicle* ghost = GetComponent<GhostVehicle>();
  if (!race || !race->enableGhostVehicle || !ghost) return;
  if (firstLap || beatLastLap) {
    ghost->CacheValues();
  } else {
    ghost->UseCachedValues();
  }
  race->CreateGhostVehicle(gameObject());
  ghost->ClearValues();
}

void Statistics::OnTriggerEnter(Collider* other) {
  if (!other) return;
  // Handled before the checkpoint part: NewLap clears the checkpoint flags, so a checkpoint on the
  // same collider counts towards the new lap.
  if ((other->CompareTag("FinishLine") || other->CompareTag("Finish")) && passedAllNodes) NewLap();
  if (Checkpoint* c = other->GetComponent<Checkpoint>()) {
    for (size_t k = 0; k < checkpoints.size() && k < passedcheckpoints.size(); ++k) {
      if (checkpoints[k].get() != other->transform() || passedcheckpoints[k]) continue;
      // Marked before scoring, so touching the same checkpoint again in this lap adds nothing
      // until NewLap clears the flag.
      passedcheckpoints[k] = true;
      RegisterCheckpoint(c->checkpointType, c->timeToAdd);
    }
  }
}

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
  if (finishedRace || knockedOut || takenOff) return;
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  SoundManager* sound = SoundManager::instance;
  if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
    ++checkpoint;
    // On a count-down timer this is time gained: 10 seconds left plus a timeAdd of 5 gives 15.
    _lapTimeCounter += timeAdd;
    if (IsPlayer()) {
      if (sound) sound->PlayDefaultSound(sound->defaultSounds.checkpointSound);
      if (race->showRaceInfoMessages) ShowRaceInfo("+ " + RaceManager::FormatTime(timeAdd), 1);
    }
    return;
  }
  if (race->_raceType != RaceType::SpeedTrap) return;
  // Every racer in the race's one unit, so vehicles that show km/h and mph compare fairly.
  float speed = SpeedTrapUnit::RacerSpeed(*gameObject());
  // A running sum over the race, not a maximum: traps passed at 152 and then 140 give 292. NewLap
  // does not reset it.
  speedRecord += speed;
  if (IsPlayer()) {
    if (sound) sound->PlayDefaultSound(sound->defaultSounds.speedTrapSound);
    // The unit named is the package's global setting, the unit the speed was measured in.
    if (race->showRaceInfoMessages)
      ShowRaceInfo("+ " + SpeedText(speed) + CarPhysicsSettings::SpeedUnitName(), 1);
  }
}

void Statistics::AIMode() {
  if (auto* package = GetComponent<CarPhysicsController>()) package->externalControl = true;
  // PlayerMode only disables the driver, so one left from an earlier hand-over is switched on
  // again and no second one is added.
  if (auto* driver = GetComponent<OpponentControl>()) {
    driver->SetEnabled(true);
  } else {
    AddComponentIfBuilt<OpponentControl>(*gameObject());
  }
}

void Statistics::PlayerMode() {
  if (auto* package = GetComponent<CarPhysicsController>()) package->externalControl = false;
  if (auto* driver = GetComponent<OpponentControl>()) driver->SetEnabled(false);
}

}  // namespace apex
