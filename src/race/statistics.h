// A racer's scorecard and per-racer race work: route nodes, laps, clocks, checkpoints, wrong way.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "race/checkpoint.h"

namespace apex {

/// One per racer, on the vehicle's root object. Follows the route node by node through the
/// look-ahead target, counts a lap at the finish line once every node of the lap is passed,
/// scores checkpoints and speed traps, runs the racer's clocks, detects riding the wrong way and
/// respawns a racer that lies on its side.
class Statistics : public Component {
  APEX_COMPONENT(Statistics)

 public:
  /// The racer's names; the race overwrites racerName when it names the racers.
  struct RacerDetails {
    std::string racerName;
    std::string vehicleName;
    static void Reflect(RecordBuilder<RacerDetails>& r) {
      r.Field("racerName", &RacerDetails::racerName)
          .Field("vehicleName", &RacerDetails::vehicleName);
    }
  };

  RacerDetails racerDetails;
  /// Race position from 1, written by the standings; in a Drift race the medal 1..4.
  int rank = 0;
  /// The lap being ridden, from 1 (set when the racer starts).
  int lap = 0;
  /// Time checkpoints passed in the whole race.
  int checkpoint = 0;
  std::string currentLapTime;               ///< FormatTime of the lap timer, every frame
  std::string prevLapTime;                  ///< currentLapTime as it was when the last lap ended
  std::string totalRaceTime;                ///< FormatTime of the race timer, every frame
  std::string bestLapTime;                  ///< FormatTime of the best lap
  Ref<Transform> lastPassedNode;            ///< the route node the racer is respawned at
  Ref<Transform> target;                    ///< the look-ahead target, set by the ProgressTracker
  int currentNodeNumber = 0;                ///< index of the next route node to pass
  std::vector<Ref<Transform>> path;         ///< the route nodes in route order
  std::vector<bool> passednodes;            ///< per node: passed in this lap
  std::vector<Ref<Transform>> checkpoints;  ///< the checkpoints that count in this race type
  std::vector<bool> passedcheckpoints;      ///< per checkpoint: passed in this lap
  bool finishedRace = false;                ///< the racer's race is over
  bool knockedOut = false;                  ///< knocked out, eliminated or timed out
  /// Taken off the race for a replay: its clocks, laps, checkpoints and respawns stop and its
  /// standing holds, but a racer that had not finished still shows as running.
  bool takenOff = false;
  bool goingWrongway = false;               ///< riding the wrong way for at least 1 second
  bool passedAllNodes = false;              ///< the lap may be counted at the finish line
  bool infiniteLaps = false;                ///< laps never finish the race (TimeTrial)
  float speedRecord = 0;  ///< sum of the speeds measured at speed traps, display units
  /// Respawns the race carried out for this racer (automatic or asked for), for race quality
  /// measurements; not a content setting, so it is not reflected.
  int respawnCount = 0;

  static void Reflect(TypeBuilder<Statistics>& t);

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;

  void FindPath();
  void FindCheckpoints();
  void Initialize();
  /// Route node passing, once per frame.
  void GetPath();
  /// The lap and race clocks, once per frame.
  void CalculateRaceTimes();
  void CheckForWrongway();
  /// Asks the race to respawn a racer that stayed on its side (or wrong way) for 5 seconds.
  void CheckForRespawn();
  /// Counts a lap (the racer crossed the finish line after passing every node).
  void NewLap();
  /// Ends this racer's race.
  void FinishRace();
  void CheckForBestTime();
  /// Keeps the time-trial ghost on the best lap.
  void GhostVehicleLogic(bool firstLap, bool beatLastLap);
  /// Scores a time checkpoint (adds `timeAdd` seconds) or a speed trap.
  void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
  /// Hands the racer to the opponent driver.
  void AIMode();
  /// Takes the racer back from the opponent driver.
  void PlayerMode();

  /// Lap timer, seconds: elapsed lap time (count up) or time left (count down).
  float lapTimeCounter() const { return _lapTimeCounter; }
  /// Race timer, seconds since the racers were released.
  float totalTimeCounter() const { return _totalTimeCounter; }
  float prevLapCounter() const { return _prevLapCounter; }
  /// Best lap in seconds; 0 while there is none.
  float bestLapCounter() const { return _bestLapCounter; }
  float reviveTimer() const { return _reviveTimer; }
  float wrongwayTimer() const { return _wrongwayTimer; }

 private:
  bool IsPlayer() const;
  /// Sends a race information message to the HUD, if there is one.
  static void ShowRaceInfo(const std::string& text, float seconds);

  float _lapTimeCounter = 0;
  float _totalTimeCounter = 0;
  float _prevLapCounter = 0;
  float _bestLapCounter = 0;
  float _registerDistance = 10;  ///< distance at which a route node counts as passed
  float _reviveTimer = 0;
  float _wrongwayTimer = 0;
};

}  // namespace apex
