// One on-screen touch control: what it does and its value, ramped while a finger holds it.
#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/ui/ui_pointer_handler.h"

namespace apex::mobile {

/// Lives in its own namespace because the platform's clickable push button (platform/ui) has the
/// same name; content names this type "mobile::UIButton". A finger (or the mouse) held on the
/// control's rect sets `buttonPressed`; the player's controls read `inputValue` and
/// `buttonPressed`. The object needs a UIRect (and usually an image) to be pressed.
class UIButton : public Component, public UIPointerHandler {
  APEX_COMPONENT(mobile::UIButton)

 public:
  enum class ButtonAction {
    Accelerate = 0,
    Brake = 1,
    Handbrake = 2,
    SteerLeft = 3,
    SteerRight = 4,
    Nitro = 5,
    SwitchCamera = 6,
    Respawn = 7,
    Pause = 8
  };

  ButtonAction buttonAction = ButtonAction::Accelerate;
  float inputValue = 0;           ///< 0..1, rises while pressed and falls while released
  float inputSensitivity = 1.5f;  ///< ramp rate, units per second of scaled time
  bool buttonPressed = false;     ///< a pointer is down on the control now

  static void Reflect(TypeBuilder<UIButton>& t) {
    t.Field("buttonAction", &UIButton::buttonAction)
        .Field("inputValue", &UIButton::inputValue)
        .Field("inputSensitivity", &UIButton::inputSensitivity)
        .Field("buttonPressed", &UIButton::buttonPressed);
  }

  void Update() override;
  /// Pressed while at least one pointer that went down on it is still down.
  void OnPointerDown(int pointerId) override;
  void OnPointerUp(int pointerId) override;

 private:
  int _pointersDown = 0;
  Color _releasedColor;  ///< the image's own colour, brightened while pressed
  bool _colorKept = false;
};

}  // namespace apex::mobile

APEX_ENUM(apex::mobile::UIButton::ButtonAction, "Accelerate", "Brake", "Handbrake", "SteerLeft",
          "SteerRight", "Nitro", "SwitchCamera", "Respawn", "Pause");
