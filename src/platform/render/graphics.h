// Whether frames are drawn at all: set while a renderer is initialised, clear in headless runs,
// so render-only work (scenery dressing, rider poses) can be skipped where nothing shows it.
#pragma once

namespace apex {

struct Graphics {
  /// True from a renderer's Init to its Shutdown.
  static inline bool active = false;
};

}  // namespace apex
