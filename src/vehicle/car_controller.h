// The car model: four physics wheels, one driven axle, brakes, handbrake, anti-roll bars, a
// steering-wheel model, drift and penalty-surface flags.
#pragma once

#include "vehicle/vehicle_controller.h"

namespace apex {

/// Sits on the vehicle root beside the Rigidbody. Same input interface as the motorbike plus the
/// handbrake; wheels in the order FL, FR, RL, RR.
class Car_Controller : public VehicleController {
  APEX_COMPONENT(Car_Controller)

 public:
  enum class Propulsion { RWD = 0, FWD = 1 };

  Car_Controller();
  Car_Controller(const Car_Controller&) = default;

  Propulsion _propulsion = Propulsion::RWD;
  Ref<Transform> FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel;  ///< visual wheels
  Ref<PhysicsWheel> FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider;
  float handbrakeTourque = 6000;  ///< rear brake torque at full handbrake, N·m
  float maxReverseSpeed = 75;     ///< speed limit while reversing, display units
  float antiRollAmount = 8000;    ///< anti-roll bar stiffness, N per unit of travel difference
  Ref<Transform> steeringWheel;   ///< steering-wheel model, optional
  float handbrakeInput = 0;       ///< input interface: handbrake 0..1

  static void Reflect(TypeBuilder<Car_Controller>& t);

  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;

  void SetupRigidbody();
  void SetupWheels();
  /// Places the visual wheels at the physics wheels' poses.
  void WheelAllignment();
  void Drive();
  void Brake();
  void SteerHelper();
  void Traction();
  void StabilizerBars();
  /// Feeds the drift scorer from the rear-left wheel's sideways slip.
  void DriftController();
  /// The rear-right wheel's penalty-surface flag.
  bool CheckForPenalty() const;

  /// Suspension travel of a wheel for the anti-roll bars: 0 fully compressed, 1 fully extended
  /// (also when airborne or when the wheel has no travel at all).
  static float WheelTravel(const PhysicsWheel& wheel);
  /// Anti-roll force of a wheel pair, N: (travel left − travel right) × amount. It pushes the
  /// left wheel's side along −up × force and the right wheel's side along up × force.
  static float AntiRollForce(float travelLeft, float travelRight, float amount) {
    return (travelLeft - travelRight) * amount;
  }

 protected:
  PhysicsWheel* GearWheel() const override { return FL_WheelCollider.get(); }
  void CutDrive() override;

 private:
  PhysicsWheel* DrivenLeft() const;
  PhysicsWheel* DrivenRight() const;
  void AntiRollPair(PhysicsWheel* left, PhysicsWheel* right);
};

}  // namespace apex

APEX_ENUM(apex::Car_Controller::Propulsion, "RWD", "FWD");
