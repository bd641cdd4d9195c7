// The player's driver: reads the keyboard, gamepad or touch and tilt controls each frame and
// writes them into the vehicle controller on the same object.
#pragma once

#include "platform/core/component.h"

namespace apex {

class Car_Controller;
class Motorbike_Controller;

/// Sits on the player's vehicle (tagged "Player"). Sends inputs every frame tick, before and
/// after the race too; the vehicle acts on them only while it is controllable. Needs the scene's
/// InputManager; without one it logs an error and switches itself off at start.
class PlayerControl : public Component {
  APEX_COMPONENT(PlayerControl)

 public:
  /// Which control path runs each frame; Automatic runs the mobile path, like Mobile.
  enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };
  /// How the mobile path steers: only TiltToSteer is special, any other value steers with the
  /// on-screen steer buttons when both exist.
  enum class MobileSteerType { TiltToSteer = 0, TouchSteer = 1, AutoAccel = 2 };

  /// Replaced at start by the stored "InputType" ("Desktop", "Mobile" or "Automatic") when set.
  InputTypes inputType = InputTypes::Automatic;
  MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;
  /// Full throttle without a throttle input; read from the store ("AutoAcceleration") at start.
  bool autoAcceleration = false;
  /// Keyboard steering eases with speed: at this speed (world units per second) a held steering
  /// key gives half the steering, and the share falls with the square of the speed beyond, so
  /// a key asks for about the same sideways pull at any speed instead of full lock. 0 keeps the
  /// key's full steering at every speed. The game controller's stick is never scaled.
  float keyboardSteerEaseSpeed = 0;

  static void Reflect(TypeBuilder<PlayerControl>& t);

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Writes one set of inputs into the vehicle controller(s): throttle and brake 0..1 (any brake
  /// cancels the throttle), steering right positive, handbrake 0..1 (cars only), nitro.
  void SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
  /// Asks the race to put this racer back at the last route node it passed, free of collisions
  /// for one second. Ignored without a race or before the race has started.
  void Respawn();
  void DesktopControl();
  void MobileControl();
  /// The share of a steering key's value that reaches the vehicle at its present speed, 0..1.
  float KeyboardSteerShare() const;

 private:
  Ref<Car_Controller> car_controller;
  Ref<Motorbike_Controller> bike_controller;
};

}  // namespace apex

APEX_ENUM(apex::PlayerControl::InputTypes, "Desktop", "Mobile", "Automatic");
APEX_ENUM(apex::PlayerControl::MobileSteerType, "TiltToSteer", "TouchSteer", "AutoAccel");
