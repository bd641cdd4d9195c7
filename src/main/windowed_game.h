// The game in a window: a race on a bundled track with the race options of the command line and
// the player's settings from the store, drawn, heard and played with keyboard or game controller; also screenshots.
#pragma once

#include <memory>
#include <string>

#include "main/headless_race.h"

namespace apex {

class ReplayFile;

struct WindowedGameOptions {
  std::string track;             ///< scene to start
  /// The race options of the command line, as a headless race takes them: written into the
  /// store before the track loads (the window's store is the save file; a screenshot's is the
  /// `--save` file or one for this run only, as a headless race's).
  HeadlessRaceOptions race;
  bool seeded = false;  ///< `race.seed` was given: the race repeats it
  int width = 1280, height = 720;
  bool fullscreen = false;
  /// For `--screenshot`: render once after this many simulated seconds, write the PNG, exit.
  std::string screenshotFile;
  float screenshotSeconds = 3;
  /// For `--replay`: watch this recording instead of racing (its track and racers are set up
  /// as they were; the save is not touched).
  std::shared_ptr<const ReplayFile> replay;
};

class WindowedGame {
 public:
  /// Plays until the window is closed; returns the exit code (1 when no window could be made).
  static int Run(const WindowedGameOptions& options);
  /// Renders a frame of the race after `screenshotSeconds` to `screenshotFile` (off-screen when
  /// there is no display); returns the exit code.
  static int Screenshot(const WindowedGameOptions& options);
};

}  // namespace apex
