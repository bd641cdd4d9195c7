// A whole race without a window, set up through the store exactly as the menu's Play does,
// with the player's vehicle ridden by the opponent driver; prints the results.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/app/command_line.h"

namespace apex {

class Store;

/// The race as seen after one frame, for the in-process frame hook.
struct HeadlessRaceFrame {
  bool raceStarted = false;
  float raceSeconds = 0;  ///< simulated seconds since the racers were released
  int racers = 0;
  int racersDone = 0;  ///< racers that finished or are out
};

/// The options of a headless race, read and checked from the command line.
struct HeadlessRaceOptions {
  std::string track;
  std::string raceType;    ///< "" keeps the track's own race type
  std::string difficulty;  ///< "" keeps the track's own difficulty
  std::string vehicle;     ///< "" keeps the track's own player vehicle
  std::string playerName;  ///< "" keeps "You"
  int laps = -1;           ///< -1 keeps the track's laps
  /// -1 keeps the track's racer count; a field larger than the track's grid gets grid slots
  /// behind the track's own (see extraGridSlots).
  int opponents = -1;
  uint64_t seed = 1;
  bool realtime = false;
  bool json = false;
  std::string savePath;  ///< "" pays rewards into a store that lives for this run only

  // In-process settings for tests and benchmarks; the command line leaves them as they are.
  bool print = true;  ///< print the results, or who was still running, as the program does
  /// Run on after the player's race ends until every racer has finished or is out.
  bool untilAllFinished = false;
  /// Grid slots appended behind the last one before the racers spawn, continuing the track's
  /// two-abreast grid along the route; at least as many as `opponents` needs beyond the
  /// track's own grid.
  int extraGridSlots = 0;
  /// Who rides the player's vehicle: the opponent driver (as the program does), the scripted
  /// keyboard player through the vehicle's own controls (PlayerControl), or nobody but those
  /// controls, for callers that inject the input themselves.
  enum class PlayerDriver { Opponent, Keyboard, Controls };
  PlayerDriver playerDriver = PlayerDriver::Opponent;
  /// When above 0, the run stops this many simulated seconds after the racers' release, for
  /// callers that need only the first part of a race.
  float stopAfterRaceSeconds = 0;
  /// Also run what only a viewer needs (HUD read-outs, particles, skid marks, wheel models,
  /// sound placement), as a race in the window does; the race itself is the same either way.
  bool presentation = false;
  /// Simulated seconds per frame; 0 (the program's) makes each frame one physics step. A
  /// window's frame rate (1/60) runs the frames as a race in the window does.
  float frameSeconds = 0;
  /// Called after every frame from the first race frame on, with what the race looks like.
  std::function<void(const HeadlessRaceFrame&)> onFrame;
  /// Ends the run early once it returns true (checked after every frame).
  std::function<bool()> stop;
};

/// What one racer did, observed every frame of a headless race.
struct HeadlessRacerReport {
  std::string racer, vehicle;
  int position = 0;  ///< standings position from 1; 0 when never ranked
  bool player = false;
  bool finished = false;  ///< finished the race and not knocked out
  bool knockedOut = false;
  int laps = 0;                 ///< laps completed
  std::vector<float> lapTimes;  ///< seconds of each completed lap, first lap first
  float bestLapSeconds = 0;
  float totalSeconds = 0;
  int respawns = 0;  ///< respawns the race carried out for this racer
  /// Longest run of simulated seconds at a speed below 0.5 units/s after the start while the
  /// racer was still racing.
  float longestStandstill = 0;
  /// Simulated seconds spent on the track's unpaved stretches (by the racer's place along the
  /// route) while racing, over every lap; 0 on a track that is paved all round.
  float unpavedSeconds = 0;
};

/// The outcome of a headless race run in-process.
struct HeadlessRaceReport {
  int exitCode = 0;
  bool ended = false;  ///< the race reached its end before the time limit
  int laps = 0;
  float simulatedSeconds = 0;  ///< from the scene load on
  float raceSeconds = 0;       ///< from the racers' release to the end of the run
  double raceWallSeconds = 0;  ///< wall-clock seconds of the frames from the first race frame on
  int raceFrames = 0;          ///< frames from the first race frame on
  std::vector<HeadlessRacerReport> racers;  ///< standings order
};

class HeadlessRace {
 public:
  static constexpr int kExitOk = 0;
  /// The race ran but the recording asked for with --record could not be written.
  static constexpr int kExitRecordingLost = 1;
  static constexpr int kExitBadArguments = 2;
  static constexpr int kExitUnfinished = 3;
  /// Simulated time after which a race counts as one that cannot end.
  static constexpr float kTimeLimitSeconds = 20 * 60;
  /// The largest field `--opponents` sets up: a hundred racers.
  static constexpr int kMaxOpponents = 99;
  /// Longest `--name`, in characters, and most `--laps`.
  static constexpr size_t kMaxNameLength = 32;
  static constexpr int kMaxLaps = 99;

  /// Adds the race options to the program's command line.
  static void AddOptions(CommandLine& cl);
  /// Reads and checks the options; errors are one line for stderr.
  static Result<HeadlessRaceOptions> ReadOptions(const CommandLine& cl);
  /// Writes the race preferences among `options` into `store` as the menu's Play does, each
  /// only when given, so the track keeps its own values for the rest. The window and the
  /// screenshot write them the same way before the track loads.
  static void StorePreferences(const HeadlessRaceOptions& options, Store& store);
  /// Once the track has loaded and before the racers spawn: grows the loaded track's grid by
  /// the slots `options` asks for and those its field needs beyond the track's own, and notes
  /// them in the race's recording. Returns the slots added.
  static int ExtendGrid(const HeadlessRaceOptions& options);
  /// Runs the race and prints the results to stdout; returns the exit code.
  static int Run(const HeadlessRaceOptions& options);
  /// Runs the race as Run does and reports what every racer did.
  static HeadlessRaceReport Race(const HeadlessRaceOptions& options);

  /// Track scenes (scenes with a race controller) and player vehicles of the content folders.
  static std::vector<std::string> Tracks();
  static std::vector<std::string> Vehicles();
  /// "--list": tracks and vehicles, one per line under their headings.
  static std::string ListText();
};

}  // namespace apex
