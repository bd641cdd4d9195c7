// The race controller: race settings and type rules, spawning, countdown, start, end and knockouts.
#include "race/race_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ads/my_ads_manager.h"
#include "ai/waypoint_circuit.h"
#include "audio/sound_manager.h"
#include "camera/camera_manager.h"
#include "data/data_loader.h"
#include "data/player_data.h"
#include "hud/race_ui.h"
#include "hud/racer_name.h"
#include "hud/racer_pointer.h"
#include "input/player_control.h"
#include "platform/audio/audio_listener.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/content/resources.h"
#include "platform/core/debug.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/core/number_format.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "race/add_component_if_built.h"
#include "race/drift_point_controller.h"
#include "race/rank_manager.h"
#include "race/speed_trap_unit.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

/// Truncation toward zero that saturates at the int range (and gives 0 for NaN).
/// Writes NumberFormat::Pad2(value) at `out` (a '-' for a negative value, then at least two
/// digits of its magnitude) and moves `out` past it.
void AppendPad2(char*& out, int value) {
  // Widened to 64 bits first, because negating INT_MIN does not fit in an int.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  if (value < 0) *out++ = '-';
  char digits[20];
  int count = 0;
  // Digits come out lowest first and are written back in reverse. The body runs at least once, so
  // 0 still yields a digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  // The padding zero is stored last and so written first: 7 is held as '7', '0' and comes out as
  // "07".
  if (count < 2) digits[count++] = '0';
  while (count > 0) *out++ = digits[--count];
}

int TruncToInt(float v) {
  // Converting NaN or an out-of-range float to int is undefined in C++, so these cases are
  // answered before the cast.
  if (std::isnan(v)) return 0;
  // This is the largest float below 2^31; the next one up no longer fits in an int.
  if (v >= 2147483520.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

/// The three fail texts of a knockout, by race type.
struct KnockoutTexts {
  // The three pointers refer to string literals, so a copy of the struct stays valid for the whole
  // run.
  const char* title;
  const char* reason;
  const char* suffix;
};

KnockoutTexts KnockoutTextsFor(RaceManager::RaceType type) {
  switch (type) {
    case RaceManager::RaceType::Elimination:
      return {"ELIMINATED", "You were eliminated from the race.", " eliminated."};
    case RaceManager::RaceType::LapKnockout:
      return {"KNOCKED OUT", "You were knocked out of the race.", " knocked out."};
    // Race types without a knockout rule of their own are reported as running out of time.
    default:
      return {"TIMED OUT", "You ran out of time.", " timed out."};
  }
}

}  // namespace

// The strings are the names the fields are known by, so renaming a member must leave its string
// alone. Settings and live state such as raceStarted are both listed; the countdown's counters and
// the pending respawns are not.
void RaceManager::Reflect(TypeBuilder<RaceManager>& t) {
  t.Field("aiDifficulty", &RaceManager::aiDifficulty)
      .Field("_raceType", &RaceManager::_raceType)
      .Field("_raceState", &RaceManager::_raceState)
      .Field("_playerSpawnPosition", &RaceManager::_playerSpawnPosition)
      .Field("_aiSpawnType", &RaceManager::_aiSpawnType)
      .Field("timerType", &RaceManager::timerType)
      .Field("totalLaps", &RaceManager::totalLaps)
      .Field("totalRacers", &RaceManager::totalRacers)
      .Field("playerStartRank", &RaceManager::playerStartRank)
      .Field("countdownFrom", &RaceManager::countdownFrom)
      .Field("raceDistance", &RaceManager::raceDistance)
      .Field("countdownDelay", &RaceManager::countdownDelay)
      .Field("initialCheckpointTime", &RaceManager::initialCheckpointTime)
      .Field("driftTimeLimit", &RaceManager::driftTimeLimit)
      .Field("eliminationTime", &RaceManager::eliminationTime)
      .Field("eliminationCounter", &RaceManager::eliminationCounter)
      .Field("ghostAlpha", &RaceManager::ghostAlpha)
      .Field("goldDriftPoints", &RaceManager::goldDriftPoints)
      .Field("silverDriftPoints", &RaceManager::silverDriftPoints)
      .Field("bronzeDriftPoints", &RaceManager::bronzeDriftPoints)
      .Field("pathContainer", &RaceManager::pathContainer)
      .Field("spawnpointContainer", &RaceManager::spawnpointContainer)
      .Field("checkpointContainer", &RaceManager::checkpointContainer)
      .Field("timeTrialStartPoint", &RaceManager::timeTrialStartPoint)
      .Field("playerCar", &RaceManager::playerCar)
      .Field("playerPointer", &RaceManager::playerPointer)
      .Field("opponentPointer", &RaceManager::opponentPointer)
      .Field("racerName", &RaceManager::racerName)
      .Field("activeGhostCar", &RaceManager::activeGhostCar)
      .Field("opponentCars", &RaceManager::opponentCars)
      .Field("spawnpoints", &RaceManager::spawnpoints)
      .Field("raceRewards", &RaceManager::raceRewards)
      .Field("opponentNamesList", &RaceManager::opponentNamesList)
      .Field("eliminationList", &RaceManager::eliminationList)
      .Field("opponentNames", &RaceManager::opponentNames)
      .Field("playerName", &RaceManager::playerName)
      .Field("ghostShader", &RaceManager::ghostShader)
      .Field("ghostMaterial", &RaceManager::ghostMaterial)
      .Field("continueAfterFinish", &RaceManager::continueAfterFinish)
      .Field("showRacerNames", &RaceManager::showRacerNames)
      .Field("showRacerPointers", &RaceManager::showRacerPointers)
      .Field("showRaceInfoMessages", &RaceManager::showRaceInfoMessages)
      .Field("forceWrongwayRespawn", &RaceManager::forceWrongwayRespawn)
      .Field("raceStarted", &RaceManager::raceStarted)
      .Field("raceCompleted", &RaceManager::raceCompleted)
      .Field("loadRacePreferences", &RaceManager::loadRacePreferences)
      .Field("allowDuplicateRacers", &RaceManager::allowDuplicateRacers)
      .Field("assignAiRacerNames", &RaceManager::assignAiRacerNames)
      .Field("assignPlayerName", &RaceManager::assignPlayerName)
      .Field("enableGhostVehicle", &RaceManager::enableGhostVehicle)
      .Field("useGhostMaterial", &RaceManager::useGhostMaterial)
      .Field("enableReplay", &RaceManager::enableReplay)
      .Field("autoStartReplay", &RaceManager::autoStartReplay)
      .Field("showStartingGrid", &RaceManager::showStartingGrid)
      .Field("timeTrialAutoDrive", &RaceManager::timeTrialAutoDrive)
      .Field("penalties", &RaceManager::penalties)
      .Field("timeLimit", &RaceManager::timeLimit);
}

void RaceManager::Awake() {
  // Set before the early return, so the race can be found through instance whether or not
  // preferences are loaded.
  instance = this;
  if (!loadRacePreferences) return;
  if (DataLoader* loader = FindObjectOfType<DataLoader>()) {
    loader->LoadRacePreferences();
  } else {
    Debug::LogWarning("Add a DataLoader component to your scene to load race preferences!");
  }
}

// Applies the rules of the race type over the configured settings, then prepares the path and
// spawns. SpawnRacers comes last because it reads the racer count, the lap count and the grid flag
// decided here.
void RaceManager::Start() {
  switch (_raceType) {
    case RaceType::Circuit:
      timerType = TimerType::CountUp;
      break;
    case RaceType::LapKnockout:
      totalRacers = std::max(totalRacers, 2);
      timerType = TimerType::CountUp;
      // One lap fewer than there are racers: 6 racers give 5 laps. The minimum of 2 racers above
      // keeps this at 1 or more.
      totalLaps = totalRacers - 1;
      break;
    case RaceType::TimeTrial:
      enableReplay = false;
      showStartingGrid = false;
      timerType = TimerType::CountUp;
      totalRacers = 1;
      // Countdown returns at once in a time trial and would never reach its BeforeCountdown music,
      // so the music is moved to the start in StartRace.
      if (SoundManager* sound = SoundManager::instance;
          sound && sound->musicStart == SoundManager::MusicStart::BeforeCountdown)
        sound->musicStart = SoundManager::MusicStart::AfterCountdown;
      break;
    case RaceType::SpeedTrap:
      break;
    case RaceType::Checkpoints:
      timerType = TimerType::CountDown;
      break;
    case RaceType::Elimination:
      totalRacers = std::max(totalRacers, 2);
      timerType = TimerType::CountDown;
      // The clock begins full, and it runs only once the race has started, so the first knockout
      // comes a whole eliminationTime after the start.
      eliminationCounter = eliminationTime;
      break;
    case RaceType::Drift:
      totalRacers = 1;
      showStartingGrid = false;
      // A drift race counts down only when it has a time limit; otherwise the clock just runs up.
      timerType = timeLimit ? TimerType::CountDown : TimerType::CountUp;
      break;
  }
  ConfigureNodes();
  SpawnRacers();
}

void RaceManager::Update() {
  // The other race types have no work to do per frame here.
  if (_raceType == RaceType::Elimination) CalculateEliminationTime();
}

void RaceManager::ConfigureNodes() {
  if (!pathContainer) return;
  std::vector<Transform*> nodes = pathContainer->GetHierarchy(false);
  // Turns each node towards the next and the last back to the first: of 4 nodes, node 3 looks at
  // node 0. Respawn copies a node's rotation, so a racer put back on one of these faces along the
  // path.
  for (size_t k = 0; k < nodes.size(); ++k)
    nodes[k]->LookAt(nodes[(k + 1) % nodes.size()]->position());
  const WaypointCircuit* circuit = pathContainer->GetComponent<WaypointCircuit>();
  // The last entry of the circuit's distances is taken as the race distance; without a circuit or
  // entries it is 0.
  raceDistance = circuit && !circuit->distances.empty() ? circuit->distances.back() : 0;
}

void RaceManager::SpawnRacers() {
  // Without a player vehicle nothing is spawned and no countdown begins.
  if (!playerCar) {
    Debug::LogError("Please add a player vehicle!");
    return;
  }
  // Rebuilt from the container, so slots listed in the settings do not survive.
  spawnpoints.clear();
  if (spawnpointContainer)
    for (Transform* slot : spawnpointContainer->GetHierarchy(false)) spawnpoints.emplace_back(slot);
  if (spawnpoints.empty()) {
    Debug::LogError("No grid slots found! Please add spawn points under the spawnpoint container.");
    return;
  }

  // The racer count is limited first, since the start rank is then limited by it. With 6 slots, 8
  // racers become 6 and a start rank of 7 becomes 6.
  totalRacers = SetValue(totalRacers, static_cast<int>(spawnpoints.size()));
  // Every racer may wait out a respawn at once; the list never grows in the race.
  _respawns.reserve(static_cast<size_t>(std::max(totalRacers, 1)));
  playerStartRank = SetValue(playerStartRank, totalRacers);
  totalLaps = SetValue(totalLaps, 1000);
  // The draw's upper end is exclusive, so the last slot never goes to the player.
  if (_playerSpawnPosition == PlayerSpawnPosition::Randomized)
    playerStartRank = Random::Range(1, totalRacers);
  // With fewer templates than opponent slots, each must be usable more than once. Random picks
  // with duplicates allowed leave the list whole, whereas Order uses entries up: 3 templates for 6
  // racers would run out after three.
  if (static_cast<int>(opponentCars.size()) < totalRacers - 1) {
    _aiSpawnType = AISpawnType::Randomized;
    allowDuplicateRacers = true;
  }

  // Ranks count from 1 and slots from 0. The limits above keep the rank at 1 or more.
  Transform* playerSlot = spawnpoints[static_cast<size_t>(playerStartRank - 1)].get();
  for (int k = 0; k < totalRacers; ++k) {
    Transform* slot = spawnpoints[static_cast<size_t>(k)].get();
    if (!slot) continue;
    // Every slot but the player's takes an opponent; with no templates at all those slots stay
    // empty.
    if (slot != playerSlot && !opponentCars.empty()) {
      // Order leaves the pick at 0, and the erase below moves the next template to the front, so
      // the list is used from first to last.
      size_t pick = 0;
      if (_aiSpawnType == AISpawnType::Randomized)
        pick = static_cast<size_t>(Random::Range(0, static_cast<int>(opponentCars.size())));
      // An empty entry leaves its grid slot free, yet is still removed below when entries are used
      // up.
      if (SceneObject* source = opponentCars[pick].get())
        Instantiate(source, slot->position(), slot->rotation());
      if (_aiSpawnType == AISpawnType::Order || !allowDuplicateRacers)
        opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(pick));
    } else if (slot == playerSlot) {
      // A time trial may begin away from the grid; the slot is the fallback when no start point is
      // set.
      const Transform* place = _raceType == RaceType::TimeTrial && timeTrialStartPoint
                                   ? timeTrialStartPoint.get()
                                   : slot;
      SceneObject* player = Instantiate(playerCar.get(), place->position(), place->rotation());
      if (!player) continue;
      SpeedTrapUnit::FollowVehicle(*player);
      if (_raceType == RaceType::TimeTrial) {
        player->AddComponent<TimeTrialConfig>();
        if (enableGhostVehicle) player->AddComponent<GhostVehicle>();
      }
      if (_raceType == RaceType::Drift && !player->GetComponent<DriftPointController>())
        AddComponentIfBuilt<DriftPointController>(*player);
    }
  }

  // The ranks, the standings and the names are refreshed only after the loop, since they concern
  // the racers just spawned.
  if (RankManager::instance) RankManager::instance->RefreshRacerCount();
  if (RaceUI::instance) RaceUI::instance->RefreshInRaceStandings();
  SetRacerPreferences();

  if (showStartingGrid) {
    // The grid panel's control starts the countdown.
    if (CameraManager::instance) CameraManager::instance->ActivateStartingGridCamera();
  } else {
    // A time trial also gets here, as Start switches its grid off, but Countdown leaves at once
    // for that type.
    StartRoutine(Countdown(countdownDelay));
  }
}

void RaceManager::SetRacerPreferences() {
  // Finds racers by their Statistics in the scene, so one placed there by hand is treated like a
  // spawned one.
  std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
  // Names already present are kept; the resource is read only for an empty list.
  if (opponentNamesList.empty()) LoadRacerNames();
  for (Statistics* racer : racers)
    racer->gameObject()->name = ReplaceString(racer->gameObject()->name, "(Clone)");

  for (Statistics* racer : racers) {
    Transform* target = racer->transform();
    if (racer->CompareTag("Player")) {
      if (assignPlayerName) racer->racerDetails.racerName = playerName;
      if (showRacerPointers && playerPointer)
        if (SceneObject* marker = Instantiate(playerPointer.get()))
          if (auto* pointer = marker->GetComponent<RacerPointer>()) pointer->target = target;
      // The player skips the rest: the drawn names, the name label and the AI difficulty are for
      // opponents.
      continue;
    }
    // An exhausted name list leaves the template's own racer name.
    if (assignAiRacerNames && !opponentNamesList.empty()) {
      int pick = Random::Range(0, static_cast<int>(opponentNamesList.size()));
      racer->racerDetails.racerName = opponentNamesList[static_cast<size_t>(pick)];
      // A drawn name leaves the list, so an entry is handed out once.
      opponentNamesList.erase(opponentNamesList.begin() + pick);
    }
    if (showRacerNames && racerName)
      if (SceneObject* label = Instantiate(racerName.get()))
        if (auto* tag = label->GetComponent<RacerName>()) {
          // The target is set before Initialize, so the label already knows its racer when it is
          // set up.
          tag->target = target;
          tag->Initialize();
        }
    if (showRacerPointers && opponentPointer)
      if (SceneObject* marker = Instantiate(opponentPointer.get()))
        if (auto* pointer = marker->GetComponent<RacerPointer>()) pointer->target = target;
    if (auto* driver = racer->GetComponent<OpponentControl>()) driver->SetDifficulty(aiDifficulty);
  }
}

// Fills the name list from the text resource, one name per line. A missing resource is only
// logged, and the opponents then keep their templates' names.
void RaceManager::LoadRacerNames() {
  std::shared_ptr<TextAsset> names = Resources::Load<TextAsset>("RacerNames");
  if (!names) {
    Debug::LogWarning(
        "Names not found! Please add a .txt file named 'RacerNames' with a list of names to "
        "/Resources folder.");
    return;
  }
  opponentNames = names;
  nameReader = std::make_shared<std::istringstream>(names->text);
  std::string line;
  size_t lineNumber = 0;
  while (std::getline(*nameReader, line)) {
    ++lineNumber;
    // getline cuts at '\n' only, so a file with Windows line ends would leave a '\r' at the end of
    // each name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (opponentNamesList.size() < lineNumber) opponentNamesList.push_back(line);
  }
}

// Brings the race from the grid to StartRace as a routine spread over frames. The HUD, sound and
// camera objects are looked up again after each wait, as they may be gone by then.
Routine RaceManager::Countdown(float delay) {
  if (_raceType == RaceType::TimeTrial) co_return;  // the flying start releases the racer
  // One countdown per scene: it starts from the grid, and the state leaves the grid at once.
  if (_raceState != RaceState::StartingGrid) co_return;
  // The state is already Racing during the countdown; raceStarted is what tells that the racers
  // have been released.
  SwitchRaceState(RaceState::Racing);
  if (CameraManager::instance) CameraManager::instance->ActivatePlayerCamera();
  // The video a restart asked for may still cover the screen (the player can skip it): no
  // racing behind it.
  for (MyAdsManager* ads = MyAdsManager::Instance; ads && ads->rewardedVideoOnScreen();
       ads = MyAdsManager::Instance)
    co_await NextFrame();
  if (SoundManager* sound = SoundManager::instance;
      sound && sound->musicStart == SoundManager::MusicStart::BeforeCountdown)
    sound->StartMusic();

  co_await WaitForSeconds(delay);

  _startCountdown = true;
  // One more than the first number shown, because each step lowers the count before showing it.
  // From 3 it starts at 4 and shows 3, 2, 1; the step to 0 shows nothing, and the next frame gives
  // "GO!".
  _currentCountdownTime = countdownFrom + 1;
  while (_startCountdown) {
    _countdownTimer -= Time::deltaTime;
    // Tested ahead of the timer, so the start falls on the frame after the count reached 0, not a
    // second later.
    if (_currentCountdownTime <= 0) {
      _startCountdown = false;
      if (RaceUI::instance) RaceUI::instance->SetCountDownText("GO!");
      if (SoundManager* sound = SoundManager::instance)
        sound->PlayDefaultSound(sound->defaultSounds.startRaceSound);
      // The racers are released together with "GO!"; the wait after it only keeps the text up for
      // a second.
      StartRace();
      co_await WaitForSeconds(1);
      if (RaceUI::instance) RaceUI::instance->SetCountDownText("");
      co_return;
    }
    if (_countdownTimer < 0.01f) {
      --_currentCountdownTime;
      // Each later step takes one second of accumulated deltaTime.
      _countdownTimer = 1;
      if (_currentCountdownTime > 0) {
        if (RaceUI::instance)
          RaceUI::instance->SetCountDownText(std::to_string(_currentCountdownTime));
        if (SoundManager* sound = SoundManager::instance)
          sound->PlayDefaultSound(sound->defaultSounds.countdownSound);
      }
    }
    co_await NextFrame();
  }
}

// Hands control to the racers and starts recording and music. A repeated call does nothing, so the
// elimination list is filled once and recording is not started again.
void RaceManager::StartRace() {
  if (raceStarted) return;
  std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
  for (Statistics* racer : racers) {
    // A racer is released through whichever of the three controllers it carries; the ones it lacks
    // are skipped.
    if (auto* car = racer->GetComponent<Car_Controller>()) car->controllable = true;
    if (auto* bike = racer->GetComponent<Motorbike_Controller>()) bike->controllable = true;
    if (auto* package = racer->GetComponent<CarPhysicsController>()) package->canControl = true;
    // AllOpponentsEliminated shrinks this list as racers are knocked out.
    if (_raceType == RaceType::Elimination) eliminationList.emplace_back(racer);
  }
  if (enableReplay)
    if (auto* replay = GetComponent<ReplayManager>(); replay && replay->RecordingWanted())
      replay->GetRacersAndStartRecording(racers);
  if (SoundManager* sound = SoundManager::instance;
      sound && sound->musicStart == SoundManager::MusicStart::AfterCountdown)
    sound->StartMusic();
  // RespawnRacer and the elimination clock do nothing until this is set.
  raceStarted = true;
}

// Closes the race for the player at the given rank, counted from 1. Rewards are paid here at once,
// while the finish display and the replay run on in EndRaceRoutine.
void RaceManager::EndRace(int rank) {
  // A race scene started on its own, without the menu, has no ads manager.
  if (MyAdsManager::Instance) MyAdsManager::Instance->ShowTransitionAds();
  StartRoutine(EndRaceRoutine());
  // Blocks PauseRace from here on, although the state turns to Complete only after the routine's
  // three-second wait.
  raceCompleted = true;
  CalculateRaceRewards(rank);
  if (ReplayManager::instance) ReplayManager::instance->StopRecording();
}

Routine RaceManager::EndRaceRoutine() {
  if (RaceUI::instance) {
    RaceUI::instance->DisableRacePanelChildren();
    RaceUI::instance->finishImageShow();
  }
  // Leaves the finish image on screen for three seconds before the replay or the final panels.
  co_await WaitForSeconds(3);
  if (autoStartReplay) AutoStartReplay();
  SwitchRaceState(RaceState::Complete);
}

void RaceManager::CalculateRaceRewards(int pos) {
  // Positions count from 1; a racer never ranked (0) has no reward entry.
  if (pos < 1 || static_cast<int>(raceRewards.size()) < pos) return;
  // Rank 1 reads entry 0. Ranks beyond the end of the list earn nothing.
  const RaceRewards& reward = raceRewards[static_cast<size_t>(pos - 1)];
  RaceUI* hud = RaceUI::instance;
  if (reward.currency > 0) {
    PlayerData::AddCurrency(reward.currency);
    if (hud) hud->SetRewardText(NumberFormat::N0(reward.currency), "", "");
    Debug::Log("Reward Currency : " + std::to_string(reward.currency));
  }
  Store& store = Store::Main();
  // A key in the store marks an unlock already owned, so an unlock is granted once, while the
  // currency above is paid after each rewarded race.
  if (!reward.vehicleUnlock.empty() && !store.HasKey(reward.vehicleUnlock)) {
    PlayerData::Unlock(reward.vehicleUnlock);
    if (hud) hud->SetRewardText("", reward.vehicleUnlock, "");
    Debug::Log("Reward Vehicle : " + reward.vehicleUnlock);
  }
  if (!reward.trackUnlock.empty() && !store.HasKey(reward.trackUnlock)) {
    PlayerData::Unlock(reward.trackUnlock);
    if (hud) hud->SetRewardText("", "", reward.trackUnlock);
    Debug::Log("Reward Track : " + reward.trackUnlock);
  }
}

// Works as a toggle: the first call pauses and the next resumes. It is refused on the starting
// grid and once the race is completed.
void RaceManager::PauseRace() {
  if (raceCompleted || _raceState == RaceState::StartingGrid) return;
  if (_raceState == RaceState::Paused) {
    SwitchRaceState(RaceState::Racing);
    // Resuming sets the normal speed outright; a different time scale from before the pause is not
    // restored.
    Time::timeScale = 1;
    if (SoundManager::instance) {
      SoundManager::instance->SetVolume();
    } else {
      // What the sound manager's SetVolume does, so a scene without one is not left muted.
      Store& store = Store::Main();
      AudioListener::volume = store.HasKey("MasterVolume") ? store.GetFloat("MasterVolume") : 1.0f;
    }
  } else {
    SwitchRaceState(RaceState::Paused);
    Time::timeScale = 0;
    // The volume is overwritten without being remembered, which is why the resume branch fetches
    // it again from the sound manager or the store.
    AudioListener::volume = 0;
  }
}

void RaceManager::SwitchRaceState(RaceState state) {
  // Stored before the HUD call, which gets no argument and so has to find the new state here.
  _raceState = state;
  if (RaceUI::instance) RaceUI::instance->UpdateUIPanels();
}

// Makes a driverless, see-through copy of a racer and starts its playback. The copy takes along
// the racer's components, including the GhostVehicle looked up at the end.
void RaceManager::CreateGhostVehicle(SceneObject* racer) {
  if (!racer) return;
  // There is one ghost at a time; the earlier one goes before its successor is made.
  if (activeGhostCar) Destroy(activeGhostCar.get());
  SceneObject* ghost = Instantiate(racer, Vector3::zero(), Quaternion::identity());
  if (!ghost) return;
  ghost->name = "Ghost";
  // A copy of the player would otherwise still pass the "Player" tag checks, such as those in
  // SetRacerPreferences and KnockoutRacer.
  ghost->tag = "Untagged";
  activeGhostCar = ghost;
  ChangeLayer(ghost->transform(), "IgnoreCollision");
  ChangeMaterial(ghost->transform());
  DisableRacerInput(ghost);
  // Started last, when the copy has its layer, look and disabled input. A racer without the
  // component gives a ghost that is not played.
  if (auto* recorder = ghost->GetComponent<GhostVehicle>()) recorder->StartGhost();
}

void RaceManager::ChangeLayer(Transform* racer, std::string_view layerName) {
  if (!racer) return;
  int layer = Layers::NameToLayer(layerName);
  // An unknown name is logged and the racer keeps its present layers.
  if (layer < 0) {
    Debug::LogError("ChangeLayer: there is no layer named " + std::string(layerName));
    return;
  }
  racer->Walk(false, [layer](Transform& t) { t.gameObject()->SetLayer(layer); });
}

// Gives a vehicle the ghost look in one of two ways: every slot gets the shared ghost material, or
// the renderer's own copies are made transparent.
void RaceManager::ChangeMaterial(Transform* racer) {
  if (!racer) return;
  const std::string shader = ghostShader.empty() ? "Transparent/Diffuse" : ghostShader;
  for (MeshRenderer* renderer : racer->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
    if (renderer->materials.empty()) continue;
    // Without a ghost material to hand out, the transparent copy is the ghost look.
    if (useGhostMaterial && ghostMaterial) {
      // Slots are replaced one by one, so the renderer keeps its number of materials.
      for (auto& slot : renderer->materials) slot = ghostMaterial;
      continue;
    }
    // Shader and alpha are changed on the renderer's instanced materials, so other vehicles using
    // the same materials keep their look.
    for (const std::shared_ptr<Material>& own : renderer->InstancedMaterials()) {
      if (!own) continue;
      own->shader = shader;
      own->color.a = ghostAlpha;
    }
  }
}

// Takes control away and marks the racer as finished, which other components act on:
// DriftPointController, for one, banks its last drift. TakeRacerOff is the variant without that
// effect.
void RaceManager::DisableRacerInput(SceneObject* racer) {
  if (!racer) return;
  if (auto* input = racer->GetComponent<PlayerControl>()) input->SetEnabled(false);
  if (auto* driver = racer->GetComponent<OpponentControl>()) driver->SetEnabled(false);
  if (auto* stats = racer->GetComponent<Statistics>()) stats->finishedRace = true;
  if (auto* package = racer->GetComponent<CarPhysicsController>()) package->canControl = false;
}

// Takes the same controls away as DisableRacerInput but sets takenOff and leaves finishedRace
// alone, so a racer stopped for the replay does not count as having finished.
void RaceManager::TakeRacerOff(SceneObject* racer) {
  if (!racer) return;
  if (auto* input = racer->GetComponent<PlayerControl>()) input->SetEnabled(false);
  if (auto* driver = racer->GetComponent<OpponentControl>()) driver->SetEnabled(false);
  if (auto* stats = racer->GetComponent<Statistics>()) stats->takenOff = true;
  if (auto* package = racer->GetComponent<CarPhysicsController>()) package->canControl = false;
}

// Gives minutes, seconds and hundredths: 83.456 has 1 full minute, 83 % 60 = 23 seconds and 8345 %
// 100 = 45 hundredths, so the text is "01:23:45". Hundredths are cut off, not rounded.
std::string RaceManager::FormatTime(float time) {
  int minutes = Mathf::FloorToInt(time / 60);
  int seconds = TruncToInt(time) % 60;
  int hundredths = TruncToInt(time * 100.0f) % 100;
  // Every racer's clocks are formatted every frame: the text is made in place, in one string.
  char text[40];
  // AppendPad2 moves this pointer on, so at the end it marks the length of the text. The three
  // numbers and two colons need at most 19 characters.
  char* out = text;
  AppendPad2(out, minutes);
  *out++ = ':';
  AppendPad2(out, seconds);
  *out++ = ':';
  AppendPad2(out, hundredths);
  return std::string(text, out);
}

// Starts a respawn at the node and keeps one pending entry per racer. Requests before the race has
// started are ignored and not counted.
void RaceManager::RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime) {
  if (!raceStarted || !racer || !node) return;
  if (auto* stats = racer->GetComponent<Statistics>()) ++stats->respawnCount;
  // A newer respawn takes over the racer's collision-free time from an older one.
  for (auto it = _respawns.begin(); it != _respawns.end();) {
    // Entries whose racer has been destroyed are cleared on the same pass.
    if (it->racer.get() == racer || !it->racer) {
      // Left running, the older routine would end the protection early: with 3 seconds each,
      // respawns at 0 s and 2 s would make the racer solid at 3 s instead of 5 s.
      StopRoutine(it->routine);
      it = _respawns.erase(it);
    } else {
      ++it;
    }
  }
  RoutineHandle handle = StartRoutine(Respawn(racer, node, ignoreCollisionTime));
  // Only a routine still waiting is listed, since Respawn removes its entry after the wait and one
  // already over would leave a stale entry behind.
  if (handle.valid() && Runtime::Get().RoutineRunning(handle.id))
    _respawns.push_back({Ref<Transform>(racer), handle});
}

// Holds Refs, not plain pointers, so a racer destroyed during the wait reads as empty afterwards.
Routine RaceManager::Respawn(Ref<Transform> racer, Ref<Transform> node, float ignoreCollisionTime) {
  if (!racer || !node) co_return;
  if (auto* body = racer->GetComponent<Rigidbody>()) {
    // Both velocities are cleared, or the vehicle would carry its old speed and spin to the new
    // place.
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  // Set down 0.1 units above the node, so it does not start sunk into the ground there.
  racer->SetPositionAndRotation(node->position() + Vector3::up() * 0.1f, node->rotation());
  ChangeLayer(racer, "IgnoreCollision");

  co_await WaitForSeconds(ignoreCollisionTime);

  // Removed ahead of the two exits below, so the entry goes away even when the layer is not
  // restored.
  std::erase_if(_respawns, [&](const PendingRespawn& p) { return p.racer == racer; });
  if (!racer) co_return;
  // A racer knocked out meanwhile stays on "IgnoreCollision" for the rest of the race.
  if (auto* stats = racer->GetComponent<Statistics>(); stats && stats->knockedOut) co_return;
  ChangeLayer(racer, "Default");
}

// Begins the cinematic replay of the recorded race; without a replay manager or recorded frames
// nothing changes.
void RaceManager::AutoStartReplay() {
  ReplayManager* replay = ReplayManager::instance;
  if (!replay || replay->TotalFrames <= 0) return;
  if (RaceUI::instance) StartRoutine(RaceUI::instance->ScreenFadeOut(0.5f));
  _raceState = RaceState::Replay;
  replay->replayState = ReplayManager::ReplayState::Playing;
  if (CameraManager::instance) CameraManager::instance->ActivateCinematicCamera();
  // Input and AI are switched off, so they do not steer the vehicles while the recording moves
  // them.
  for (const ReplayManager::Racer& r : replay->racers)
    if (r.racer) TakeRacerOff(r.racer->gameObject());
}

bool RaceManager::AllRacersFinished() const {
  std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
  return !racers.empty() && racers.back()->finishedRace;
}

// Limits val to 1..otherVal: with a limit of 6, 8 gives 6, 0 gives 1 and 4 stays 4. The limit is
// tested first and wins even below 1, so callers must pass at least 1, as SpawnRacers does.
int RaceManager::SetValue(int val, int otherVal) {
  if (otherVal < val) return otherVal;
  return std::max(val, 1);
}

std::string RaceManager::ReplaceString(std::string value, std::string_view toRemove) {
  // An empty pattern is found at every position and erases nothing, so the loop would never end.
  if (toRemove.empty()) return value;
  // The search goes on from the place of the cut, which handles repeats: "Car(Clone)(Clone)"
  // becomes "Car".
  for (size_t at = value.find(toRemove); at != std::string::npos; at = value.find(toRemove, at))
    value.erase(at, toRemove.size());
  return value;
}

void RaceManager::ShowReward1() {
  if (MyAdsManager::Instance) MyAdsManager::Instance->ShowTransitionAds();
}

// Takes a racer out of the race. Null is accepted because GetLastPlace may find nobody.
void RaceManager::KnockoutRacer(Statistics* racer) {
  if (!racer) return;
  // Set first, as the later steps and other methods go by it: Respawn leaves the layer alone,
  // GetLastPlace skips the racer and AllOpponentsEliminated drops it.
  racer->knockedOut = true;
  KnockoutTexts texts = KnockoutTextsFor(_raceType);
  if (racer->CompareTag("Player")) {
    SwitchRaceState(RaceState::KnockedOut);
    // The player's vehicle is handed to the AI, while the fail panel goes up and recording stops.
    racer->AIMode();
    if (RaceUI::instance) RaceUI::instance->SetFailRace(texts.title, texts.reason);
    if (ReplayManager::instance) ReplayManager::instance->StopRecording();
  }
  if (showRaceInfoMessages && RaceUI::instance)
    RaceUI::instance->StartRoutine(RaceUI::instance->RaceInfo(
        racer->racerDetails.racerName + texts.suffix, 2, Color::white()));
  ChangeLayer(racer->transform(), "IgnoreCollision");
  // Called once the flag is set, so a recount can take the knockout into account.
  if (RankManager::instance) RankManager::instance->RefreshRacerCount();
}

Statistics* RaceManager::GetLastPlace() const {
  RankManager* ranks = RankManager::instance;
  if (!ranks) return nullptr;
  // The smaller of the two counts keeps the row inside the table: 6 racers and 8 rows give row 5.
  // A count of 0 gives -1, which skips the loop and returns null.
  int last = std::min(ranks->currentRacers, static_cast<int>(ranks->racerRanks.size())) - 1;
  // Walks up from the bottom past empty rows and knocked-out racers to the lowest one still in the
  // race.
  for (int row = last; row >= 0; --row) {
    SceneObject* racer = ranks->racerRanks[static_cast<size_t>(row)].racer.get();
    Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
    if (stats && !stats->knockedOut) return stats;
  }
  return nullptr;
}

// Runs the knockout clock each frame, from the start of the race until it is complete.
void RaceManager::CalculateEliminationTime() {
  if (!raceStarted || _raceState == RaceState::Complete) return;
  eliminationCounter -= Time::deltaTime;
  if (eliminationCounter > 0) return;
  // Refilled to the full interval; any time past zero is dropped, not carried over.
  eliminationCounter = eliminationTime;
  // The last racer left is never knocked out by the clock.
  if (RankManager::instance && RankManager::instance->currentRacers > 1)
    KnockoutRacer(GetLastPlace());
  // Called after the knockout, so the racer just flagged is removed from the list in the same
  // frame.
  AllOpponentsEliminated();
}

void RaceManager::AllOpponentsEliminated() {
  for (size_t k = 0; k < eliminationList.size();) {
    Statistics* racer = eliminationList[k].get();
    if (!racer || racer->knockedOut) {
      // The erase moves the next entry to index k, so k advances only when an entry is kept.
      eliminationList.erase(eliminationList.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
    if (eliminationList.size() == 1)
      if (Statistics* last = eliminationList.front().get(); last && last->CompareTag("Player"))
        last->FinishRace();
  }
}

}  // namespace apex
