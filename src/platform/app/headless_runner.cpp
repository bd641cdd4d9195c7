// The headless frame loop.
#include "platform/app/headless_runner.h"

#include <chrono>
#include <thread>

#include "platform/core/runtime.h"

namespace apex {

void HeadlessRunner::OneFrame() {
  auto started = std::chrono::steady_clock::now();
  Runtime::Get().Frame(frameSeconds);
  _elapsed += frameSeconds;
  if (realtime) {
    auto budget = std::chrono::duration<double>(frameSeconds);
    std::this_thread::sleep_until(started +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(budget));
  }
}

void HeadlessRunner::RunFor(float seconds) {
  double end = _elapsed + seconds;
  while (_elapsed + 1e-9 < end) OneFrame();
}

bool HeadlessRunner::RunUntil(const std::function<bool()>& done, float maxSeconds) {
  double end = _elapsed + maxSeconds;
  while (!done()) {
    if (_elapsed + 1e-9 >= end) return false;
    OneFrame();
  }
  return true;
}

}  // namespace apex
