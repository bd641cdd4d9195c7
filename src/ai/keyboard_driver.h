// A scripted player at the keyboard: follows the route with on/off key presses a few times a
// second, through the player's own input layer; the measure of how drivable a vehicle is.
#pragma once

#include <array>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/input/key_code.h"

namespace apex {

class ProgressTracker;
class Rigidbody;
class VehicleController;

/// Sits on the player's vehicle beside its PlayerControl and presses the arrow keys (and R to
/// respawn) the way a person would: it knows the route as the opponent driver does, looks ahead
/// along it for the bends, but acts only by holding or releasing keys, and decides at most once
/// per `decisionInterval`. The keys reach the vehicle through the input settings and
/// PlayerControl, ramps and all. Distances are world units, speeds world units per second,
/// angles degrees.
class KeyboardDriver : public Component {
  APEX_COMPONENT(KeyboardDriver)

 public:
  /// Seconds between two decisions; 0.125 is eight a second.
  float decisionInterval = 0.125f;
  /// Sideways grip the driver trusts in a bend, world units / s².
  float cornerGrip = 8.5f;
  /// Deceleration the driver counts on when braking for a bend, world units / s².
  float braking = 7;
  /// Seconds of yaw the driver allows for between deciding and the vehicle answering.
  float steerLead = 0.3f;
  /// Bearing of the aim point (degrees) beyond which a steering key is pressed, and within
  /// which it is released again.
  float steerOn = 2.5f;
  float steerOff = 0.8f;
  /// Seconds of standing still under throttle before backing out of trouble, and of backing.
  float backOutAfter = 2;
  float backOutFor = 1.5f;
  /// Seconds of standing still before pressing the respawn key; 0 never presses it.
  float respawnAfter = 0;

  /// Keys pressed or released so far; a measure of how busy the driving was.
  int keyChanges = 0;

  static void Reflect(TypeBuilder<KeyboardDriver>& t);

  void Update() override;
  void OnDisable() override;

  /// The speed the driver wants at route distance `distance` for a vehicle whose top speed is
  /// `topSpeed`: the slowest bend within braking reach sets it.
  float WantedSpeed(float distance, float topSpeed) const;

 private:
  void Decide();
  void Hold(KeyCode key, bool down);
  void ReleaseAll();

  float _sinceDecision = 0;
  float _stillFor = 0;
  float _backingFor = 0;
  int _steer = 0;  ///< −1 left, 0 none, 1 right
  /// The keys the driver uses and whether it holds each; kUp indexes the throttle key.
  static constexpr std::array<KeyCode, 5> kKeys = {KeyCode::UpArrow, KeyCode::DownArrow,
                                                   KeyCode::LeftArrow, KeyCode::RightArrow,
                                                   KeyCode::R};
  static constexpr size_t kUp = 0;
  std::array<bool, 5> _held{};
};

}  // namespace apex
