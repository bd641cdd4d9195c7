// What a race run again on a recording's inputs found when compared with the recording.
#pragma once

#include <memory>
#include <string>

#include "replay/replay_file.h"

namespace apex {

/// Handed to the replay manager of the race run again; it compares every recorded tick with the
/// recording and stops comparing at the first difference.
struct ReplayVerification {
  std::shared_ptr<const ReplayFile> recording;
  int ticksCompared = 0;
  bool diverged = false;
  int tick = -1;   ///< the first tick that differs
  int racer = -1;  ///< the first racer that differs at that tick; -1 for the whole field
  std::string detail;
};

}  // namespace apex
