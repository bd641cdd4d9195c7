// The game in a window: a race on a bundled track with the player's vehicle and settings from
// the store, drawn, heard and played with keyboard or game controller; also screenshots.
#pragma once

#include <string>

namespace apex {

struct WindowedGameOptions {
  std::string track;             ///< scene to start
  int width = 1280, height = 720;
  bool fullscreen = false;
  /// For `--screenshot`: render once after this many simulated seconds, write the PNG, exit.
  std::string screenshotFile;
  float screenshotSeconds = 3;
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
