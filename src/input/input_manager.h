// The scene's input names (keyboard, gamepad, on-screen buttons) and which desktop device is
// in use.
#pragma once

#include "input/keyboard_input.h"
#include "input/mobile_input.h"
#include "input/xbox_controller_input.h"
#include "platform/core/component.h"

namespace apex {

/// Scene-wide singleton read by the player's controls and the player camera. With
/// `autoDetectInputDevice` it switches to the gamepad the frame the gamepad is used and back to
/// the keyboard when a key or mouse button is pressed with the gamepad idle.
class InputManager : public Component {
  APEX_COMPONENT(InputManager)

 public:
  enum class InputDevice { Keyboard = 0, XboxController = 1 };

  /// The last manager created; null once it is destroyed.
  static inline Ref<InputManager> instance;

  InputDevice inputDevice = InputDevice::Keyboard;  ///< the active desktop device
  bool autoDetectInputDevice = true;
  KeyboardInput keyboardInput;
  XboxControllerInput xboxControllerInput;
  MobileInput mobileInput;
  /// The manager's scene object survives scene loads. A later manager replaces a surviving one
  /// (the survivor's object is destroyed), so reloading a scene never piles them up.
  bool dontDestroyOnLoad = false;

  static void Reflect(TypeBuilder<InputManager>& t);

  void Awake() override;
  void Update() override;

  /// Any of the first 20 gamepad buttons held, or any gamepad stick or trigger axis off centre
  /// this frame.
  bool DetectControllerInput() const;
};

}  // namespace apex

APEX_ENUM(apex::InputManager::InputDevice, "Keyboard", "XboxController");
