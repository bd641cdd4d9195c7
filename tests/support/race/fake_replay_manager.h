// Test double of the replay recorder: counts recording starts and stops.
#pragma once

#include <vector>

#include "race/statistics.h"
#include "replay/replay_manager.h"

namespace apex::testing {

// Replaces replay recording with counters and bare state changes. Starting sizes the racer list to
// the field and links each entry to its racer's transform, so code reading that list finds
// matching entries; stopping keeps them.
class FakeReplayManager : public ReplayManager {
  APEX_COMPONENT(FakeReplayManager)

 public:
  int recordingsStarted = 0;
  int recordingsStopped = 0;
  size_t racersRecorded = 0;
  int framesWhenStopped = 0;  ///< TotalFrames set by StopRecording

  void Awake() override { instance = this; }
  void GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers) override {
    ++recordingsStarted;
    racersRecorded = allRacers.size();
    racers.resize(allRacers.size());
    for (size_t k = 0; k < allRacers.size(); ++k) racers[k].racer = allRacers[k]->transform();
    replayState = ReplayState::Recording;
  }
  void StopRecording() override {
    ++recordingsStopped;
    replayState = ReplayState::NONE;
    // A test sets framesWhenStopped beforehand to choose the recording length; left at 0, the
    // replay has no frames.
    TotalFrames = framesWhenStopped;
  }
};

}  // namespace apex::testing
