// The motorbike model: rear-wheel drive and boost, front-wheel steering, a leaning chassis model
// on a roll-locked body, steer helper, downforce, speed limiter, slipstream and nitro.
#pragma once

#include "vehicle/vehicle_controller.h"

namespace apex {

/// Sits on the vehicle root beside the Rigidbody and drives a front (steered) and a rear (driven,
/// braked) physics wheel from the vehicle input interface. Fields as VehicleController, plus the
/// wheels and the lean of the chassis model.
class Motorbike_Controller : public VehicleController {
  APEX_COMPONENT(Motorbike_Controller)

 public:
  Motorbike_Controller() = default;
  Motorbike_Controller(const Motorbike_Controller&) = default;

  Ref<Transform> frontWheelTransform;  ///< visual front wheel
  Ref<Transform> rearWheelTransform;   ///< visual rear wheel
  Ref<PhysicsWheel> frontWheelCollider;
  Ref<PhysicsWheel> rearWheelCollider;

  float leanAmount = 60;     ///< chassis lean (degrees) per rad/s of yaw rate
  float maxLeanAngle = 40;   ///< degrees
  float leanDamping = 2.5f;  ///< per second: how fast the lean follows its target
  float lean = 0;            ///< state: current chassis lean, degrees

  Ref<SceneObject> chassis;     ///< the body model that leans, optional
  Ref<SceneObject> handlebars;  ///< turns with the front wheel, optional

  static void Reflect(TypeBuilder<Motorbike_Controller>& t);

  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;

  void SetupRigidbody();
  void SetupWheels();
  /// Spins the visual wheels by the physics wheels' rpm over this tick's time, steers the front
  /// one and turns the handlebars.
  void WheelAllignment();
  /// Drive, steering, brake, steer helper, traction, reverse decision, boost, slipstream, nitro.
  void Ride();
  void Brake();
  void SteerHelper();
  void Traction();
  void LeanChassis();

 protected:
  PhysicsWheel* GearWheel() const override { return rearWheelCollider.get(); }
  void CutDrive() override;
};

}  // namespace apex
