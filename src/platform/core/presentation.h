// Whether the frames are seen and heard. A headless run switches presentation off: work that
// only shows or sounds (particles, skid marks, HUD text, wheel models, sound placement) is then
// skipped, and the simulation runs exactly as it does in a window.
#pragma once

namespace apex {

struct Presentation {
  /// True in a window, and by default; false while a headless run runs. Nothing the simulation
  /// reads may depend on it.
  static inline bool enabled = true;
};

}  // namespace apex
