// The headless frame loop.
#include "platform/app/headless_runner.h"

#include <chrono>
#include <thread>

#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace apex {

float HeadlessRunner::FrameSeconds() const {
  if (frameSeconds > 0) return frameSeconds;
  return Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 1.0f / 60.0f;
}

void HeadlessRunner::OneFrame() {
  auto started = std::chrono::steady_clock::now();
  // Read once before the frame runs, because the frame may change the fixed step. The time added
  // to _elapsed is then the time that was really simulated.
  float seconds = FrameSeconds();
  Runtime::Get().Frame(seconds);
  _elapsed += seconds;
  if (realtime) {
    auto budget = std::chrono::duration<double>(seconds);
    // The deadline counts from the start of the frame, so work time is part of the budget. A frame
    // that overruns does not sleep, and later frames do not catch up.
    std::this_thread::sleep_until(started +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(budget));
  }
}

void HeadlessRunner::RunFor(float seconds) {
  // Frames while more than half of one remains: float frame times do not add up exactly.
  double end = _elapsed + seconds;
  while (_elapsed + 0.5 * FrameSeconds() < end) OneFrame();
}

bool HeadlessRunner::RunUntil(const std::function<bool()>& done, float maxSeconds) {
  double end = _elapsed + maxSeconds;
  while (!done()) {
    // The condition is tested before the first frame and again after the last one, so success in
    // the final frame still returns true.
    if (_elapsed + 0.5 * FrameSeconds() >= end) return false;
    OneFrame();
  }
  return true;
}

}  // namespace apex
