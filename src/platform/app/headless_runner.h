// Runs frames without a window: a fixed frame time, as fast as the machine allows or in real time.
// By default each frame is one physics step long, so every frame's work has a step behind it.
#pragma once

#include <functional>

namespace apex {

class HeadlessRunner {
 public:
  /// Simulated seconds per frame; 0 or less: one fixed step (`Time::fixedDeltaTime`), or 1/60 s
  /// when there are no fixed steps.
  float frameSeconds = 0;
  /// Sleep between frames so simulated time keeps pace with the wall clock.
  bool realtime = false;

  /// Runs frames until `seconds` of simulated time have passed.
  void RunFor(float seconds);
  /// Runs frames until `done` returns true or `maxSeconds` pass; true when done was reached.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds);
  /// Simulated seconds run so far by this runner.
  double elapsed() const { return _elapsed; }

 private:
  void OneFrame();
  float FrameSeconds() const;
  double _elapsed = 0;
};

}  // namespace apex
