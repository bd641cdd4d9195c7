// A whole race without a window, set up through the store exactly as the menu's Play does,
// with the player's vehicle ridden by the opponent driver; prints the results.
#pragma once

#include <string>
#include <vector>

#include "platform/app/command_line.h"

namespace apex {

/// The options of a headless race, read and checked from the command line.
struct HeadlessRaceOptions {
  std::string track;
  std::string raceType;    ///< "" keeps the track's own race type
  std::string difficulty;  ///< "" keeps the track's own difficulty
  std::string vehicle;     ///< "" keeps the track's own player vehicle
  std::string playerName;  ///< "" keeps "You"
  int laps = -1;           ///< -1 keeps the track's laps
  int opponents = -1;      ///< -1 keeps the track's racer count
  uint64_t seed = 1;
  bool realtime = false;
  bool json = false;
  std::string savePath;    ///< "" pays rewards into a store that lives for this run only
};

class HeadlessRace {
 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitBadArguments = 2;
  static constexpr int kExitUnfinished = 3;
  /// Simulated time after which a race counts as one that cannot end.
  static constexpr float kTimeLimitSeconds = 20 * 60;

  /// Adds the race options to the program's command line.
  static void AddOptions(CommandLine& cl);
  /// Reads and checks the options; errors are one line for stderr.
  static Result<HeadlessRaceOptions> ReadOptions(const CommandLine& cl);
  /// Runs the race and prints the results to stdout; returns the exit code.
  static int Run(const HeadlessRaceOptions& options);

  /// Track scenes (scenes with a race controller) and player vehicles of the content folders.
  static std::vector<std::string> Tracks();
  static std::vector<std::string> Vehicles();
  /// "--list": tracks and vehicles, one per line under their headings.
  static std::string ListText();
};

}  // namespace apex
