// The player's driver: reads the keyboard, gamepad or touch and tilt controls each frame and
// writes them into the vehicle controller on the same object.
#include "input/player_control.h"

#include "input/input_manager.h"
#include "input/mobile_control_manager.h"
#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {

namespace {

// A registered on-screen button counts only while it can be touched: a destroyed button, or one
// on a hidden panel (whose value would otherwise stay frozen where it was), reads 0 / not held.
const mobile::UIButton* Usable(const Ref<mobile::UIButton>& button) {
  const mobile::UIButton* b = button.get();
  return b && b->isActiveAndEnabled() ? b : nullptr;
}

float ValueOf(const Ref<mobile::UIButton>& button) {
  const mobile::UIButton* b = Usable(button);
  return b ? b->inputValue : 0.0f;
}

}  // namespace

void PlayerControl::Reflect(TypeBuilder<PlayerControl>& t) {
  t.Field("inputType", &PlayerControl::inputType)
      .Field("mobileSteerType", &PlayerControl::mobileSteerType)
      .Field("autoAcceleration", &PlayerControl::autoAcceleration)
      .Field("keyboardSteerEaseSpeed", &PlayerControl::keyboardSteerEaseSpeed);
  t.Order(ExecutionOrder::kDriver);
}

void PlayerControl::Awake() {
  car_controller = GetComponent<Car_Controller>();
  bike_controller = GetComponent<Motorbike_Controller>();
}

void PlayerControl::Start() {
  if (!InputManager::instance) {
    Debug::LogError(
        "No Input Manager Found! Please Create an Input Manager by going to "
        "Window/Trackwright/RaceComponents");
    SetEnabled(false);
    return;
  }
  autoAcceleration = Store::Main().GetString("AutoAcceleration") == "Accel";
  // The controls chosen in the settings, when a choice is stored; otherwise the vehicle's own.
  const std::string stored = Store::Main().GetString("InputType");
  if (stored == "Desktop") inputType = InputTypes::Desktop;
  if (stored == "Mobile") inputType = InputTypes::Mobile;
  if (stored == "Automatic") inputType = InputTypes::Automatic;
  if (inputType != InputTypes::Desktop && MobileControlManager::instance)
    MobileControlManager::instance->UpdateControls(this);
}

void PlayerControl::Update() {
  // The manager may have gone with its scene object; the vehicle then keeps its last inputs.
  if (!InputManager::instance) return;
  if (inputType == InputTypes::Desktop)
    DesktopControl();
  else
    MobileControl();
}

void PlayerControl::DesktopControl() {
  InputManager& m = *InputManager::instance;
  if (m.inputDevice == InputManager::InputDevice::Keyboard) {
    const KeyboardInput& k = m.keyboardInput;
    float vertical = Input::GetAxis(k.verticalAxis);
    float accel = autoAcceleration ? 1.0f : Mathf::Clamp01(vertical);
    float brake = Mathf::Clamp01(-vertical);
    float handbrake = Mathf::Clamp01(Input::GetAxis(k.handbrakeAxis));
    float steer = Mathf::Clamp(Input::GetAxis(k.horizontalAxis), -1.0f, 1.0f);
    steer *= KeyboardSteerShare();
    SendInputs(accel, brake, steer, handbrake, Input::GetKey(k.nitroKey));
    if (Input::GetKeyDown(k.pauseKey) && RaceManager::instance) RaceManager::instance->PauseRace();
    if (Input::GetKeyDown(k.respawnKey)) Respawn();
  } else {
    const XboxControllerInput& x = m.xboxControllerInput;
    float accel = autoAcceleration ? 1.0f : Mathf::Clamp01(Input::GetAxis(x.verticalAxis));
    float brake = Mathf::Clamp01(Input::GetAxis(x.negativeVerticalAxis));
    float steer = Mathf::Clamp(Input::GetAxis(x.horizontalAxis), -1.0f, 1.0f);
    float handbrake = Input::GetButton(x.handbrakeButton) ? 1.0f : 0.0f;
    SendInputs(accel, brake, steer, handbrake, Input::GetButton(x.nitroButton));
    if (Input::GetButtonDown(x.pauseButton) && RaceManager::instance)
      RaceManager::instance->PauseRace();
    // Every frame it is held, unlike the keyboard key, which acts on the press alone.
    if (Input::GetButton(x.respawnButton)) Respawn();
  }
}

float PlayerControl::KeyboardSteerShare() const {
  if (!(keyboardSteerEaseSpeed > 0)) return 1;
  const Rigidbody* body = nullptr;
  if (const Car_Controller* car = car_controller.get()) body = car->rigid.get();
  if (const Motorbike_Controller* bike = bike_controller.get()) body = bike->rigid.get();
  if (!body) return 1;
  float ratio = body->velocity().magnitude() / keyboardSteerEaseSpeed;
  return 1 / (1 + ratio * ratio);
}

void PlayerControl::MobileControl() {
  const MobileInput& mi = InputManager::instance->mobileInput;
  float steer;
  if (mobileSteerType != MobileSteerType::TiltToSteer && mi.steerRight && mi.steerLeft)
    steer = ValueOf(mi.steerRight) - ValueOf(mi.steerLeft);
  else
    steer = Input::acceleration().x;  // unscaled and unclamped: a shake may exceed ±1
  float accel = autoAcceleration ? 1.0f : ValueOf(mi.accelerate);
  float brake = ValueOf(mi.brake);
  float handbrake = ValueOf(mi.handBrake);
  const mobile::UIButton* nitro = Usable(mi.nitro);
  SendInputs(accel, brake, steer, handbrake, nitro && nitro->buttonPressed);
}

void PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
  float throttle = brake > 0 ? 0.0f : accel;
  if (Car_Controller* car = car_controller.get()) {
    car->motorInput = throttle;
    car->brakeInput = brake;
    car->steerInput = steer;
    car->handbrakeInput = handbrake;
    car->usingNitro = nitro;
  }
  if (Motorbike_Controller* bike = bike_controller.get()) {
    bike->motorInput = throttle;
    bike->brakeInput = brake;
    bike->steerInput = steer;
    bike->usingNitro = nitro;
  }
}

void PlayerControl::Respawn() {
  if (!RaceManager::instance) return;
  const Statistics* stats = GetComponent<Statistics>();
  RaceManager::instance->RespawnRacer(transform(), stats ? stats->lastPassedNode.get() : nullptr,
                                      1.0f);
}

}  // namespace apex
