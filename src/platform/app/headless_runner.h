// Runs frames without a window: a fixed frame time, as fast as the machine allows or in real time.
#pragma once

#include <functional>

namespace apex {

class HeadlessRunner {
 public:
  /// Simulated seconds per frame.
  float frameSeconds = 1.0f / 60.0f;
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
  double _elapsed = 0;
};

}  // namespace apex
