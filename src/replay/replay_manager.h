// Race recorder and player as the race calls it; the full component comes with replays.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace apex {

class Statistics;

/// Records every racer each physics step and plays the race back.
class ReplayManager : public Component {
 public:
  enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };

  /// One recorded racer.
  struct Racer {
    Ref<Transform> racer;  ///< the racer's vehicle
  };

  /// The last replay manager created; null when the scene has none.
  static inline Ref<ReplayManager> instance;

  ReplayState replayState = ReplayState::NONE;
  /// Pre-made racer slots; recording keeps the first N for N racers.
  std::vector<Racer> racers = std::vector<Racer>(100);
  /// Frame count of the finished recording.
  int TotalFrames = 0;

  /// Starts recording the given racers (every Statistics in the scene) at the race start.
  virtual void GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers) = 0;
  /// Stops recording when the player's race ends and fixes TotalFrames.
  virtual void StopRecording() = 0;
};

}  // namespace apex
