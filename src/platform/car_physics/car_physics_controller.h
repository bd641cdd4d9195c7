// The car-physics package's car controller, as far as the game uses it: a small four-wheeled car
// on physics wheels with control and external-control switches, speed, gear and four inputs.
#pragma once

#include "platform/core/component.h"

namespace apex {

class PhysicsWheel;
class Rigidbody;

/// Sits on the vehicle root beside the Rigidbody. While `canControl` is off it holds the car
/// (no torque, full brakes); race templates start with it off and the race switches it on. Without
/// `externalControl` it reads the player's devices itself (axes "Vertical" and "Horizontal", button
/// "Jump" for the handbrake); with it, the inputs are written from outside (the opponent driver,
/// replays).
class CarPhysicsController : public Component {
  APEX_COMPONENT(CarPhysicsController)

 public:
  bool canControl = true;        ///< control switch
  bool externalControl = false;  ///< inputs come from outside instead of the devices

  float throttleInput = 0;   ///< 0..1
  float brakeInput = 0;      ///< 0..1; at a standstill it drives backwards
  float steerInput = 0;      ///< −1..1, right positive
  float handbrakeInput = 0;  ///< 0..1

  Ref<PhysicsWheel> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
  Ref<Transform> frontLeftVisual, frontRightVisual, rearLeftVisual, rearRightVisual;  ///< optional

  float maxSpeed = 160;                  ///< in the package unit (CarPhysicsSettings)
  float maxReverseSpeed = 30;            ///< in the package unit
  float motorTorque = 900;               ///< per rear wheel at full throttle, N·m
  float brakeTorque = 1500;              ///< per wheel at full brake, N·m
  float handbrakeTorque = 4000;          ///< per rear wheel at full handbrake, N·m
  float maxSteerAngle = 30;              ///< degrees at rest; halves towards maxSpeed
  int gearCount = 5;                     ///< forward gears spread evenly up to maxSpeed
  Vector3 centerOfMass = {0, -0.2f, 0};  ///< body-local, m

  static void Reflect(TypeBuilder<CarPhysicsController>& t);

  /// Speed of the car in the package unit, not rounded; never negative.
  float speed() const { return _speed; }
  /// Current gear: 1.., 0 at rest, −1 while reversing.
  int currentGear() const { return _gear; }
  /// Braking (or holding the car) right now; brake lights follow it.
  bool isBraking() const { return _braking; }
  bool isReversing() const { return _reversing; }

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void ReadDevices();
  void SetWheel(PhysicsWheel* wheel, float motor, float brake, float steer);
  void PlaceVisual(PhysicsWheel* wheel, Transform* visual);

  Ref<Rigidbody> _body;
  float _speed = 0;
  int _gear = 0;
  bool _braking = false;
  bool _reversing = false;
};

}  // namespace apex
