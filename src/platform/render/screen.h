// Size of the drawable area in pixels, as the window last reported it (headless: a fixed size).
#pragma once

namespace apex {

struct Screen {
  /// Drawable width and height in pixels; headless runs keep these defaults.
  static inline int width = 1280;
  static inline int height = 720;
  static inline bool fullScreen = false;
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;
};

}  // namespace apex
