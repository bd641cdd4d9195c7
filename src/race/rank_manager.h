// Keeps every racer's live position and writes it into its statistics twice a second.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

class ProgressTracker;

/// One per race scene, reached through `instance`. Every frame the rows of the racers still in
/// the race are refreshed from their progress and sorted, best first; knocked-out racers keep
/// frozen rows below them, the latest knockout first.
class RankManager : public Component {
  APEX_COMPONENT(RankManager)

 public:
  /// One standings row. The key folds the current rank in, so racers with equal rounded
  /// completion keep their order between sorts.
  struct Ranker {
    Ref<SceneObject> racer;
    float raceCompletion = 0;  ///< percent minus rank / 10000
    float speedRecord = 0;     ///< sum of speed-trap speeds, display units

    /// Orders two rows: by speedRecord in a SpeedTrap race, else by raceCompletion; negative
    /// when x is smaller, 0 when equal, positive when larger.
    static int Compare(const Ranker& x, const Ranker& y);

    static void Reflect(RecordBuilder<Ranker>& r) {
      r.Field("racer", &Ranker::racer)
          .Field("raceCompletion", &Ranker::raceCompletion)
          .Field("speedRecord", &Ranker::speedRecord);
    }
  };

  static inline Ref<RankManager> instance;

  /// The standings rows, best first after each frame's sort.
  std::vector<Ranker> racerRanks = std::vector<Ranker>(100);
  /// The trackers of the racers still in the race.
  std::vector<Ref<ProgressTracker>> racerStats;
  int totalRacers = 0;    ///< racers in the scene, knocked-out ones included
  int currentRacers = 0;  ///< racers still in the race

  static void Reflect(TypeBuilder<RankManager>& t) {
    t.Field("racerRanks", &RankManager::racerRanks);
  }

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Recounts the racers; racers knocked out since the last count leave the active rows and
  /// move to the top of the knocked-out rows with their last values.
  void RefreshRacerCount();
  /// Writes positions (or drift medals) into each active racer's Statistics.rank.
  void SetCarRank();
};

}  // namespace apex
