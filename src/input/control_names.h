// The names of the player's controls as a person reads them, from the scene's input names and
// the input settings: for the controls help and the respawn prompt.
#pragma once

#include <string>
#include <string_view>

#include "input/input_manager.h"
#include "platform/input/key_code.h"

namespace apex {

/// Everything is read from the live bindings (the InputManager's records and the loaded input
/// settings), so a scene or settings file that moves a control moves its name too.
class ControlNames {
 public:
  /// "Up", "Left Shift", "Esc", "1": a key as printed on the keyboard.
  static std::string Key(KeyCode key);
  /// The keys of an input axis in one direction, "Up / W"; "" when none is bound.
  static std::string AxisKeys(std::string_view axis, bool positive);
  /// The controller stick, trigger or button behind an axis or button name: "Right trigger",
  /// "Left stick", "A", "Left shoulder"; the name itself when the settings do not bind it.
  static std::string PadControl(std::string_view axis);
  /// The control that asks for a respawn on `device`: "R", "Y".
  static std::string RespawnControl(const InputManager& manager, InputManager::InputDevice device);
  /// The controls list for `device`: one action a line in `actions` ("Throttle") and its keys or
  /// buttons on the same line in `controls` ("Up / W"), under a heading line.
  static void ControlsList(const InputManager& manager, InputManager::InputDevice device,
                           std::string& actions, std::string& controls);
};

}  // namespace apex
