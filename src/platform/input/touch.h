// One finger on the screen, as the input reports it for a frame.
#pragma once

#include "platform/core/vector2.h"

namespace apex {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  /// Pixels from the bottom-left corner of the screen.
  Vector2 position;
  /// Pixels moved since the last frame.
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace apex
