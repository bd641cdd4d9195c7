// What the two programs share: the headless race and scene runs from the command line, the
// one-line failure messages and the user content check. `apex` adds the window, the pictures and
// the sweep; `apex_headless` is this alone, built without any window, graphics or sound library.
#pragma once

#include <optional>
#include <string>

#include "platform/app/command_line.h"
#include "platform/core/result.h"

namespace apex {

class HeadlessProgram {
 public:
  // Exit codes: 0 done, 1 the program could not start, 2 bad arguments or unknown content.
  static constexpr int kExitOk = 0;
  static constexpr int kExitStartFailed = 1;
  static constexpr int kExitBadArguments = 2;
  /// Longest run `--seconds` asks for: an hour of simulated time.
  static constexpr float kMaxSeconds = 3600;

  /// The start both programs share: parses the command line, answers --help, --version and
  /// --list, checks --seconds (into `seconds`) and the user content and starts the engine.
  /// Returns the exit code when the program is done already, nothing when it goes on.
  /// `alwaysHeadless`: the program runs no window, whatever the command line says.
  static std::optional<int> Start(CommandLine& cl, int argc, char** argv, const char* program,
                                  const char* version, float& seconds,
                                  bool alwaysHeadless = false);
  /// Prints "apex: <message>" on stderr as one line and returns `code`.
  static int Fail(int code, const std::string& message);
  /// The user content folder named by --content or APEX_CONTENT_PATH must be a folder.
  static Status CheckUserContent(const CommandLine& cl);
  /// Refuses an empty or unwritable --record file before the race is run, and asks the next
  /// race to write its recording there; 0 when fine (or not asked), else the exit code.
  static int PrepareRecording(const CommandLine& cl);
  /// The headless race the race options describe (the first track when none is named): results
  /// as text, --json or --csv on stdout. `report` is called after the race, before the scene is
  /// let go, with the race's exit code; it returns the program's exit code.
  static int Race(const CommandLine& cl, int (*report)(const CommandLine&, int) = nullptr);
  /// Runs the scene --scene names for --seconds simulated seconds, with nobody watching.
  static int Scene(const CommandLine& cl, float seconds);
};

}  // namespace apex
