// The program's report commands: the race report picture of a kept recording (--report with
// --replay) or of the headless race just run (--report with --headless).
#pragma once

#include <string>

namespace apex {

class ReportCommands {
 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitNotWritten = 1;
  static constexpr int kExitBadFile = 2;

  /// `--report PNG --replay FILE`: reads the race recording and writes its report; a file that
  /// is not a race recording is refused with one line.
  static int FromRecording(const std::string& recordingPath, const std::string& picturePath);
  /// After a headless race: the report of the race the scene just recorded.
  static int FromLastRace(const std::string& picturePath);
};

}  // namespace apex
