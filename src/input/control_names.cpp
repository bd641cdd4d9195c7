// The names of the player's controls as a person reads them.
#include "input/control_names.h"

#include <cctype>

#include "platform/input/input.h"

namespace apex {

namespace {

// Turns control bindings into words for the player. Key codes go through Key, while axis names are
// looked up in Input::axes(), by AxisKeys for their keys and by PadControl for their stick,
// trigger or button. RespawnControl and ControlsList choose between these routes by device. Joined
// leaves out the separator when either side is empty, so an unbound key leaves no stray mark.
std::string Joined(std::string_view a, std::string_view b, std::string_view between) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return std::string(a) + std::string(between) + std::string(b);
}

/// "leftshoulder" → "Left shoulder", "a" → "A".
std::string PadButtonName(std::string_view name) {
  struct Known {
    const char* raw;
    const char* shown;
  };
  for (Known k : {Known{"leftshoulder", "Left shoulder"}, {"rightshoulder", "Right shoulder"},
                  {"leftstick", "Left stick button"}, {"rightstick", "Right stick button"},
                  {"dpup", "D-pad up"}, {"dpdown", "D-pad down"}, {"dpleft", "D-pad left"},
                  {"dpright", "D-pad right"}})
    if (name == k.raw) return k.shown;
  std::string shown(name);
  // Names outside the table change only in their first letter. The cast to unsigned char is needed
  // because toupper is undefined for negative char values.
  if (!shown.empty()) shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
  return shown;
}

std::string PadAxisName(GamepadAxis axis) {
  switch (axis) {
    case GamepadAxis::LeftX:
    case GamepadAxis::LeftY:
      return "Left stick";
    case GamepadAxis::RightX:
    case GamepadAxis::RightY:
      return "Right stick";
    case GamepadAxis::TriggerLeft:
      return "Left trigger";
    case GamepadAxis::TriggerRight:
      return "Right trigger";
    default:
      // The empty name tells PadControl that no stick or trigger is bound, so it tries the button
      // next.
      return "";
  }
}

}  // namespace

std::string ControlNames::Key(KeyCode key) {
  switch (key) {
    case KeyCode::Escape:
      return "Esc";
    case KeyCode::Return:
      return "Enter";
    default:
      break;
  }
  // The key's value serves directly as the index, which works only while the name table follows
  // the enum's values in order and without gaps.
  std::string raw(EnumNames<KeyCode>::kNames[static_cast<size_t>(key)]);
  // The length test limits this to one character after the prefix, so "Alpha1" reads "1".
  if (raw.rfind("Alpha", 0) == 0 && raw.size() == 6) return raw.substr(5);
  if (raw.size() > 5 && raw.compare(raw.size() - 5, 5, "Arrow") == 0) raw.resize(raw.size() - 5);
  // "LeftShift" → "Left Shift", "KeypadEnter" → "Keypad Enter".
  std::string shown;
  // A space goes in only where a capital follows a small letter, so "F10" stays whole.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0 && std::isupper(static_cast<unsigned char>(raw[i])) &&
        std::islower(static_cast<unsigned char>(raw[i - 1])))
      shown += ' ';
    shown += raw[i];
  }
  return shown;
}

std::string ControlNames::AxisKeys(std::string_view axis, bool positive) {
  std::string keys;
  // Doesn't stop at the first match: several entries may share a name, and the keys of each are
  // added in list order.
  for (const InputAxis& a : Input::axes()) {
    if (a.name != axis) continue;
    const KeyCode bound[2] = {positive ? a.positiveKey : a.negativeKey,
                              positive ? a.altPositiveKey : a.altNegativeKey};
    for (KeyCode k : bound)
      if (k != KeyCode::None) keys = Joined(keys, Key(k), " / ");
  }
  return keys;
}

std::string ControlNames::PadControl(std::string_view axis) {
  for (const InputAxis& a : Input::axes()) {
    if (a.name != axis) continue;
    // A stick or trigger wins over a button in the same entry. An entry with neither is passed
    // over, so a later one of the same name can still supply the control.
    if (std::string name = PadAxisName(a.gamepadAxis); !name.empty()) return name;
    if (a.gamepadButton != GamepadButton::None)
      return PadButtonName(EnumNames<GamepadButton>::kNames[static_cast<size_t>(a.gamepadButton)]);
  }
  return std::string(axis);
}

std::string ControlNames::RespawnControl(const InputManager& manager,
                                         InputManager::InputDevice device) {
  if (device == InputManager::InputDevice::XboxController)
    return PadControl(manager.xboxControllerInput.respawnButton);
  return Key(manager.keyboardInput.respawnKey);
}

void ControlNames::ControlsList(const InputManager& manager, InputManager::InputDevice device,
                                std::string& actions, std::string& controls) {
  actions.clear();
  controls.clear();
  // Adds one line to both strings or to neither, which keeps each action level with its control;
  // an action without a control is dropped.
  auto line = [&](std::string_view action, std::string_view control) {
    if (control.empty()) return;
    actions += std::string(action) + "\n";
    controls += std::string(control) + "\n";
  };
  if (device == InputManager::InputDevice::XboxController) {
    const XboxControllerInput& x = manager.xboxControllerInput;
    actions = "CONTROLLER\n";
    // The blank line sits beside the heading, so the first control lines up with the first action.
    controls = "\n";
    line("Throttle", PadControl(x.verticalAxis));
    line("Brake, reverse", PadControl(x.negativeVerticalAxis));
    line("Steer", PadControl(x.horizontalAxis));
    line("Handbrake", PadControl(x.handbrakeButton));
    line("Nitro", PadControl(x.nitroButton));
    line("Respawn", PadControl(x.respawnButton));
    line("Camera", PadControl(x.switchCamera));
    line("Look left", PadControl(x.cameraLookLEFT));
    line("Pause", PadControl(x.pauseButton));
    return;
  }
  const KeyboardInput& k = manager.keyboardInput;
  actions = "KEYBOARD\n";
  controls = "\n";
  line("Throttle", AxisKeys(k.verticalAxis, true));
  line("Brake, reverse", AxisKeys(k.verticalAxis, false));
  // The negative direction comes first, giving for example "Left / A, Right / D".
  line("Steer", Joined(AxisKeys(k.horizontalAxis, false), AxisKeys(k.horizontalAxis, true), ", "));
  line("Handbrake", AxisKeys(k.handbrakeAxis, true));
  line("Nitro", Key(k.nitroKey));
  line("Respawn", Key(k.respawnKey));
  line("Camera", Key(k.switchCamera));
  line("Look left, right, back", Key(k.cameraLookLEFT) + ", " + Key(k.cameraLookRIGHT) + ", " +
                                     Key(k.cameraLookBACK));
  line("Pause", Key(k.pauseKey));
}

}  // namespace apex
