// Player input driver as the race uses it; the full component comes with player input.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Reads the player's devices and writes the vehicle input interface. The race only switches it
/// off (a finished or ghost vehicle).
class PlayerControl : public Component {
 public:
  ~PlayerControl() override = 0;
};

inline PlayerControl::~PlayerControl() = default;

}  // namespace apex
