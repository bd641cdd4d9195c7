// The on-screen buttons the touch layout registers for the player's controls.
#pragma once

#include "input/ui_button.h"
#include "platform/core/reflection.h"

namespace apex {

/// Each button may be missing (no touch layout, desktop); the controls then read 0 / not held.
struct MobileInput {
  Ref<mobile::UIButton> accelerate;
  Ref<mobile::UIButton> brake;
  Ref<mobile::UIButton> handBrake;
  Ref<mobile::UIButton> nitro;
  Ref<mobile::UIButton> steerRight;
  Ref<mobile::UIButton> steerLeft;

  static void Reflect(RecordBuilder<MobileInput>& r) {
    r.Field("accelerate", &MobileInput::accelerate)
        .Field("brake", &MobileInput::brake)
        .Field("handBrake", &MobileInput::handBrake)
        .Field("nitro", &MobileInput::nitro)
        .Field("steerRight", &MobileInput::steerRight)
        .Field("steerLeft", &MobileInput::steerLeft);
  }
};

}  // namespace apex
