// The scene's input names (keyboard, gamepad, on-screen buttons) and which desktop device is
// in use.
#include "input/input_manager.h"

#include <array>
#include <string_view>

#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/input/input.h"

namespace apex {

namespace {

constexpr std::array<std::string_view, 5> kControllerAxes = {
    "LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal",
    "RightAnalogVertical"};
constexpr int kControllerButtons = 20;

// Keys and mouse buttons precede the controller buttons in KeyCode.
bool KeyOrMouseButtonDown() {
  if (!Input::anyKeyDown()) return false;
  for (int k = static_cast<int>(KeyCode::None) + 1; k < static_cast<int>(KeyCode::JoystickButton0);
       ++k)
    if (Input::GetKeyDown(static_cast<KeyCode>(k))) return true;
  return false;
}

}  // namespace

void InputManager::Reflect(TypeBuilder<InputManager>& t) {
  t.Field("inputDevice", &InputManager::inputDevice)
      .Field("autoDetectInputDevice", &InputManager::autoDetectInputDevice)
      .Field("keyboardInput", &InputManager::keyboardInput)
      .Field("xboxControllerInput", &InputManager::xboxControllerInput)
      .Field("mobileInput", &InputManager::mobileInput)
      .Field("dontDestroyOnLoad", &InputManager::dontDestroyOnLoad);
  // The device decision of a frame is made before any driver reads it.
  t.Order(ExecutionOrder::kInput);
}

void InputManager::Awake() {
  InputManager* earlier = instance.get();
  SceneObject* survivor = earlier && earlier != this ? earlier->gameObject() : nullptr;
  if (survivor && survivor != gameObject() &&
      survivor->scene() == &Runtime::Get().persistentScene())
    Destroy(survivor);
  instance = this;
  if (dontDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

void InputManager::Update() {
  if (!autoDetectInputDevice) return;
  if (inputDevice == InputDevice::Keyboard) {
    if (DetectControllerInput()) {
      inputDevice = InputDevice::XboxController;
      Debug::Log("Switched to Controller input");
    }
  } else if (inputDevice == InputDevice::XboxController) {
    // A gamepad press in the same frame wins over the keyboard.
    if (!DetectControllerInput() && KeyOrMouseButtonDown()) {
      inputDevice = InputDevice::Keyboard;
      Debug::Log("Switched to Keyboard input");
    }
  }
}

bool InputManager::DetectControllerInput() const {
  for (int b = 0; b < kControllerButtons; ++b)
    if (Input::GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + b)))
      return true;
  for (std::string_view axis : kControllerAxes)
    if (Input::GetAxis(axis) != 0) return true;
  return false;
}

}  // namespace apex
