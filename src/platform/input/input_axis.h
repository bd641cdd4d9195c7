// One named input axis or button as the input settings define it.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/input/key_code.h"

namespace apex {

/// A game-controller axis; content names them as the controller mapping database does.
/// Sticks read -1..1 (y positive downwards), triggers 0..1.
enum class GamepadAxis { None, LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, kCount };

/// A game-controller button, by the mapping database's names.
enum class GamepadButton {
  None,
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Misc1,
  Paddle1,
  Paddle2,
  Paddle3,
  Paddle4,
  kCount
};

/// The key that stands for a controller button (JoystickButton0..19), None for None.
KeyCode GamepadButtonKey(GamepadButton button);

/// Several definitions may share a name; the axis then reads whichever has the largest value.
struct InputAxis {
  std::string name;
  KeyCode positiveKey = KeyCode::None;
  KeyCode negativeKey = KeyCode::None;
  KeyCode altPositiveKey = KeyCode::None;
  KeyCode altNegativeKey = KeyCode::None;
  /// A controller stick or trigger feeding the axis directly (no ramping).
  GamepadAxis gamepadAxis = GamepadAxis::None;
  /// A controller button that acts as one more positive key.
  GamepadButton gamepadButton = GamepadButton::None;
  /// Units per second the key value falls back to 0 when no key is held.
  float gravity = 3;
  /// Units per second the key value moves towards -1 or 1 while a key is held.
  float sensitivity = 3;
  /// Controller values below this magnitude read 0; the rest is rescaled to reach 1. 0..<1.
  float deadZone = 0.001f;
  /// Pressing the opposite direction jumps through 0 instead of ramping across.
  bool snap = false;
  bool invert = false;

  static void Reflect(RecordBuilder<InputAxis>& r) {
    r.Field("name", &InputAxis::name)
        .Field("positiveKey", &InputAxis::positiveKey)
        .Field("negativeKey", &InputAxis::negativeKey)
        .Field("altPositiveKey", &InputAxis::altPositiveKey)
        .Field("altNegativeKey", &InputAxis::altNegativeKey)
        .Field("gamepadAxis", &InputAxis::gamepadAxis)
        .Field("gamepadButton", &InputAxis::gamepadButton)
        .Field("gravity", &InputAxis::gravity)
        .Field("sensitivity", &InputAxis::sensitivity)
        .Field("deadZone", &InputAxis::deadZone)
        .Field("snap", &InputAxis::snap)
        .Field("invert", &InputAxis::invert);
  }
};

}  // namespace apex

APEX_ENUM(apex::GamepadAxis, "none", "leftx", "lefty", "rightx", "righty", "triggerleft",
          "triggerright");
APEX_ENUM(apex::GamepadButton, "none", "a", "b", "x", "y", "back", "guide", "start", "leftstick",
          "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
          "misc1", "paddle1", "paddle2", "paddle3", "paddle4");
