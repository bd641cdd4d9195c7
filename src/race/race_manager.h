// The race controller: race settings and type rules, spawning, countdown, start, end and knockouts.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ai/opponent_control.h"
#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "race/race_rewards.h"

namespace apex {

class Material;
class Statistics;

/// One per race scene, reached through `instance`. Applies the race type's rules when the scene
/// starts, copies the racers onto the grid, counts down, releases the racers and ends the race
/// for the player; also owns pause, respawns, knockouts, the ghost and the time formatter.
class RaceManager : public Component {
  APEX_COMPONENT(RaceManager)

 public:
  enum class RaceType {
    Circuit = 0,
    LapKnockout = 1,
    TimeTrial = 2,
    SpeedTrap = 3,
    Checkpoints = 4,
    Elimination = 5,
    Drift = 6
  };
  enum class RaceState {
    StartingGrid = 0,
    Racing = 1,
    Paused = 2,
    Complete = 3,
    KnockedOut = 4,
    Replay = 5
  };
  enum class PlayerSpawnPosition { Randomized = 0, Selected = 1 };
  enum class TimerType { CountUp = 0, CountDown = 1 };
  enum class AISpawnType { Randomized = 0, Order = 1 };

  /// The race controller of the running scene; null once it is destroyed.
  static inline Ref<RaceManager> instance;

  OpponentControl::AiDifficulty aiDifficulty = OpponentControl::AiDifficulty::Custom;
  RaceType _raceType = RaceType::Circuit;
  RaceState _raceState = RaceState::StartingGrid;
  PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
  AISpawnType _aiSpawnType = AISpawnType::Randomized;
  TimerType timerType = TimerType::CountUp;
  int totalLaps = 3;                 ///< laps to finish, 1..1000 after spawning
  int totalRacers = 4;               ///< racers including the player; clamped to the grid slots
  int playerStartRank = 4;           ///< the player's grid slot, from 1
  int countdownFrom = 3;             ///< first number the countdown shows
  float raceDistance = 0;            ///< length of one lap of the route, world units
  float countdownDelay = 3;          ///< seconds from the countdown's start to its first step
  float initialCheckpointTime = 10;  ///< seconds each racer starts with in a Checkpoints race
  float driftTimeLimit = 60;         ///< seconds of a Drift race with a time limit
  float eliminationTime = 30;        ///< seconds between two eliminations
  float eliminationCounter = 0;      ///< seconds left until the next elimination
  float ghostAlpha = 0.3f;           ///< opacity of the ghost's materials, 0..1
  float goldDriftPoints = 10000;
  float silverDriftPoints = 5000;
  float bronzeDriftPoints = 1000;
  Ref<Transform> pathContainer;        ///< parent of the route nodes, with the WaypointCircuit
  Ref<Transform> spawnpointContainer;  ///< parent of the grid slots
  Ref<Transform> checkpointContainer;  ///< parent of the checkpoints
  Ref<Transform> timeTrialStartPoint;  ///< where the player starts a TimeTrial race
  Ref<SceneObject> playerCar;          ///< the player's vehicle template
  Ref<SceneObject> playerPointer;      ///< marker template for the player
  Ref<SceneObject> opponentPointer;    ///< marker template for opponents
  Ref<SceneObject> racerName;          ///< name-tag template for opponents
  Ref<SceneObject> activeGhostCar;     ///< the ghost now in the scene, if any
  std::vector<Ref<SceneObject>> opponentCars;      ///< opponent templates; spawning consumes them
  std::vector<Ref<Transform>> spawnpoints;         ///< the grid slots, rebuilt at spawn
  std::vector<RaceRewards> raceRewards;            ///< rewards per finishing position, first first
  std::vector<std::string> opponentNamesList;      ///< names not yet given to an opponent
  std::vector<Ref<Statistics>> eliminationList;    ///< racers still in an Elimination race
  std::shared_ptr<TextAsset> opponentNames;        ///< the loaded "RacerNames" resource
  std::shared_ptr<std::istringstream> nameReader;  ///< line reader over that resource's text
  std::string playerName = "You";
  std::string ghostShader;  ///< shader name of the ghost; "" for the built-in one
  std::shared_ptr<Material>
      ghostMaterial;  ///< replaces the ghost's materials with useGhostMaterial
  bool continueAfterFinish = true;
  bool showRacerNames = true;
  bool showRacerPointers = true;
  bool showRaceInfoMessages = true;
  bool forceWrongwayRespawn = false;
  bool raceStarted = false;    ///< set when the racers are released; never cleared
  bool raceCompleted = false;  ///< set when the player's race ends
  bool loadRacePreferences = false;
  bool allowDuplicateRacers = false;
  bool assignAiRacerNames = true;
  bool assignPlayerName = true;
  bool enableGhostVehicle = true;
  bool useGhostMaterial = false;
  bool enableReplay = true;
  bool autoStartReplay = false;
  bool showStartingGrid = false;
  bool timeTrialAutoDrive = true;
  bool penalties = true;  ///< a setting no race logic consults
  bool timeLimit = false;

  static void Reflect(TypeBuilder<RaceManager>& t);

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Turns each route node towards the next and sets `raceDistance`.
  void ConfigureNodes();
  /// Clamps the settings, copies the racers onto the grid, then starts the countdown or the
  /// starting-grid presentation.
  void SpawnRacers();
  /// Names the racers, gives them markers and the opponents their difficulty.
  void SetRacerPreferences();
  /// Fills `opponentNamesList` from the "RacerNames" text resource, one name per line.
  void LoadRacerNames();
  /// The countdown routine; releases the racers at "GO!". Only one runs per scene: it starts
  /// from the starting grid, and a second one while the first runs ends at once.
  Routine Countdown(float delay);
  /// Makes every racer controllable and starts recording and music; runs once per scene.
  void StartRace();
  /// Ends the race for the player, who finished at position `rank`.
  void EndRace(int rank);
  /// The 3-second hand-over to the results.
  Routine EndRaceRoutine();
  /// Pays the reward of finishing position `pos` (from 1).
  void CalculateRaceRewards(int pos);
  /// Toggles pause (ignored at the starting grid and after the player's race ended).
  void PauseRace();
  void SwitchRaceState(RaceState state);
  /// Replaces the ghost by a new copy of `racer`.
  void CreateGhostVehicle(SceneObject* racer);
  /// Moves every descendant of `racer` (not the racer's own object) to the named layer.
  static void ChangeLayer(Transform* racer, std::string_view layerName);
  /// Turns the racer's look into the ghost look.
  void ChangeMaterial(Transform* racer);
  /// Takes every driver off the racer and marks it finished.
  static void DisableRacerInput(SceneObject* racer);
  /// Takes every driver off the racer for a replay without ending its race: its clocks and
  /// laps stop (`Statistics::takenOff`), so a racer still running shows as running.
  static void TakeRacerOff(SceneObject* racer);
  /// "mm:ss:hh" of minutes, seconds and hundredths; negative parts keep their sign.
  static std::string FormatTime(float time);
  /// Puts the racer back on the route at `node`, free of collisions for `ignoreCollisionTime`
  /// seconds. Ignored before the race has started.
  void RespawnRacer(Transform* racer, Transform* node, float ignoreCollisionTime);
  Routine Respawn(Ref<Transform> racer, Ref<Transform> node, float ignoreCollisionTime);
  /// Starts the replay of the finished race behind the results.
  void AutoStartReplay();
  /// The finished flag of the last racer in the engine's list; false without racers.
  bool AllRacersFinished() const;
  /// The spawn clamp: otherVal when it is below val, else val raised to at least 1.
  static int SetValue(int val, int otherVal);
  /// `value` with every occurrence of `toRemove` taken out.
  static std::string ReplaceString(std::string value, std::string_view toRemove);
  /// Asks the ads manager for an interstitial advert.
  void ShowReward1();

  /// Knocks the racer out of the race (knockout, elimination or time-out).
  void KnockoutRacer(Statistics* racer);
  /// The last-placed racer still in the race; null when there is none.
  Statistics* GetLastPlace() const;
  /// The elimination clock of an Elimination race, every frame.
  void CalculateEliminationTime();
  /// Drops knocked-out racers from `eliminationList`; the player left alone finishes.
  void AllOpponentsEliminated();

  int currentCountdownTime() const { return _currentCountdownTime; }
  float countdownTimer() const { return _countdownTimer; }
  bool startCountdown() const { return _startCountdown; }

 private:
  struct PendingRespawn {
    Ref<Transform> racer;
    RoutineHandle routine;
  };

  int _currentCountdownTime = 0;
  float _countdownTimer = 1;
  bool _startCountdown = false;
  /// Respawns still waiting to restore their racer's layer, one per racer.
  std::vector<PendingRespawn> _respawns;
};

}  // namespace apex

APEX_ENUM(apex::RaceManager::RaceType, "Circuit", "LapKnockout", "TimeTrial", "SpeedTrap",
          "Checkpoints", "Elimination", "Drift");
APEX_ENUM(apex::RaceManager::RaceState, "StartingGrid", "Racing", "Paused", "Complete",
          "KnockedOut", "Replay");
APEX_ENUM(apex::RaceManager::PlayerSpawnPosition, "Randomized", "Selected");
APEX_ENUM(apex::RaceManager::TimerType, "CountUp", "CountDown");
APEX_ENUM(apex::RaceManager::AISpawnType, "Randomized", "Order");
