// The program's replay commands: load a recording to watch in the window (--replay) and run a
// recording's race again headless to compare it tick by tick (--verify-replay).
#pragma once

#include <memory>
#include <string>

#include "main/headless_race.h"
#include "platform/core/result.h"
#include "replay/replay_file.h"
#include "replay/replay_verification.h"

namespace apex {

class ReplayCommands {
 public:
  static constexpr int kExitIdentical = 0;
  static constexpr int kExitDiverged = 1;
  static constexpr int kExitBadFile = 2;

  /// A race recording this game can play: it must read, be a race (not a ghost lap), be made
  /// with this game's content and name a track the game has. The error is one line naming the
  /// file and the reason.
  static Result<std::shared_ptr<const ReplayFile>> LoadRecording(const std::string& path);
  /// Headless race options that set the recording's race up again.
  static HeadlessRaceOptions OptionsFor(const ReplayFile& recording);
  /// Runs the recording's race again headless, its vehicles acting on the recorded inputs, and
  /// compares every recorded tick; stops at the first difference.
  static ReplayVerification Verify(const std::shared_ptr<const ReplayFile>& recording);
  /// `--verify-replay FILE`: prints "identical", or the first tick and racer that differ, and
  /// returns the exit code (identical, diverged, or a file that cannot be verified).
  static int VerifyCommand(const std::string& path);
};

}  // namespace apex
