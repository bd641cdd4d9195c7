// The game clock: frame and fixed-step times, scaled and real, as the runtime sets them.
#pragma once

#include <cstdint>

namespace apex {

struct Time {
  /// Seconds of scaled time of the current frame (inside fixed steps: `fixedDeltaTime`).
  static inline float deltaTime = 0;
  /// Real seconds of the current frame, not scaled, at most `maximumDeltaTime`.
  static inline float unscaledDeltaTime = 0;
  /// Length of one fixed step in seconds.
  static inline float fixedDeltaTime = 0.02f;
  /// Cap on one frame's time, so a stall does not run dozens of fixed steps.
  static inline float maximumDeltaTime = 1.0f / 3.0f;
  /// Multiplier of scaled time; 0 pauses physics, scaled clocks and scaled routines.
  static inline float timeScale = 1;
  /// Scaled seconds since the runtime started (inside fixed steps: `fixedTime`).
  static inline float time = 0;
  /// Scaled seconds at the start of the current fixed step.
  static inline float fixedTime = 0;
  static inline float unscaledTime = 0;
  /// Real seconds since the runtime started (headless: the sum of fixed frame times).
  static inline float realtimeSinceStartup = 0;
  static inline int64_t frameCount = 0;
  /// True while fixed steps run (deltaTime and time then read the fixed clock).
  static inline bool inFixedTimeStep = false;
};

}  // namespace apex
