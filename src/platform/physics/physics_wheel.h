// Ray-cast vehicle wheel: suspension, tyre friction and wheel spin, applied to its rigid body
// as impulses once per fixed step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/vector2.h"
#include "platform/physics/joint_spring.h"
#include "platform/physics/wheel_friction_curve.h"
#include "platform/physics/wheel_hit.h"

namespace apex {

class Collider;
class Rigidbody;

/// Lives on a child object of the vehicle's Rigidbody object. Vehicle code drives it through
/// `motorTorque`, `brakeTorque` and `steerAngle` and reads rpm, the ground hit and the pose.
/// The world calls Step once per fixed step, before the rigid-body step.
class PhysicsWheel : public Component {
  APEX_COMPONENT(PhysicsWheel)

 public:
  /// Mount point (top of the suspension travel) in this object's local frame.
  Vector3 center;
  float radius = 0.5f;  ///< tyre radius, m, > 0
  /// Wheel mass, kg; sets the spin inertia 0.5 * mass * radius^2 and nothing else.
  float mass = 20;
  float wheelDampingRate = 0.25f;   ///< rotational damping, N*m*s, >= 0
  float suspensionDistance = 0.3f;  ///< total travel below `center`, m, >= 0
  /// Forces act this far up the up axis from the wheel's contact point at rest travel, m.
  float forceAppPointDistance = 0;
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  float motorTorque = 0;  ///< N*m, positive drives forwards
  float brakeTorque = 0;  ///< N*m, >= 0 (negative values count as 0)
  float steerAngle = 0;   ///< degrees about the local up axis, positive turns right
  /// Share of the friction curves' force the ground gives, >= 0: 1 on a good road, less on
  /// loose or slippery ground. Whoever knows the surface under the wheel sets it.
  float grip = 1;
  /// Share of the wheel's load that holds it back while it rolls, >= 0: 0 on a road, a few
  /// hundredths on loose ground. Set like `grip`.
  float rollingResistance = 0;

  static void Reflect(TypeBuilder<PhysicsWheel>& t);

  /// Share of the body mass this wheel carries, kg. The wheels of one body split the mass so
  /// that together they hold it at its centre of mass; recomputed when wheels come or go or the
  /// body's mass or centre of mass change. 0 without a rigid body.
  float sprungMass() const;
  /// Wheel spin in revolutions per minute, positive rolling forwards.
  float rpm() const;
  /// A valid ground contact within the suspension travel in the last step.
  bool isGrounded() const { return _grounded; }
  /// The last step's contact; false (and `hit` zeroed) while airborne.
  bool GetGroundHit(WheelHit& hit) const;
  /// Visual wheel centre (at the suspension position) and rotation (steer, then spin).
  void GetWorldPose(Vector3& pos, Quaternion& rot) const;
  /// Nearest Rigidbody on this object or a parent.
  Rigidbody* attachedRigidbody() const;

  /// One fixed step of dt seconds: ray, suspension, tyre forces, spin; impulses on the body.
  void Step(float dt);

  void OnEnable() override;
  void OnDisable() override;

  // The wheel model as plain functions, so it can be checked without a world.

  struct SpinResult {
    float omega = 0;      ///< new spin, rad/s
    bool locked = false;  ///< the brake stopped the wheel
  };
  /// Spin after motor torque, brake and damping over dt; the brake locks the wheel (omega 0)
  /// instead of reversing it.
  static SpinResult IntegrateSpin(float omega, float motorTorque, float brakeTorque, float inertia,
                                  float dampingRate, float dt);
  /// Longitudinal slip from the tyre surface speed omega*r and the ground speed vx (m/s).
  static float ForwardSlip(float surfaceSpeed, float vx, bool torqueApplied);
  /// Slip angle in radians from the forward and sideways ground speeds (m/s).
  static float SidewaysSlip(float vx, float vy);
  /// Clamps a force so that, acting for dt on a system whose slip velocity changes by
  /// `inverseMass` per unit impulse, it cannot drive `slipVelocity` past zero.
  static float LimitSlipForce(float force, float slipVelocity, float inverseMass, float dt);
  /// Suspension force along the strut, N: preload m_s*g plus spring (never pulling) plus damper.
  /// `compression` in m (positive compressed), `compressionSpeed` in m/s, clamped to +-3 m/s;
  /// the damper term is capped where it would reverse that speed on the sprung mass within dt.
  static float SuspensionForce(float sprungMass, float gravityDown, float spring, float compression,
                               float damper, float compressionSpeed, float dt);
  /// Splits `bodyMass` over wheels at `positions` (body-horizontal coordinates relative to the
  /// centre of mass) so the shares sum to the mass and balance about the centre of mass where
  /// the layout allows; writes one share per position into `out`, none negative.
  static void SplitSprungMass(std::span<const Vector2> positions, float bodyMass,
                              std::span<float> out);

 private:
  void MarkGroupDirty();
  void RefreshGroup(Rigidbody* body);
  bool HoldsBody(float bodySpeed) const;
  bool SettingsUsable() const;
  void ClearContact();

  // Wheel and contact state of the last step.
  float _omega = 0;
  float _spinDegrees = 0;
  float _travel = 0;  ///< suspension extension below `center`, 0..suspensionDistance
  bool _grounded = false;
  Vector3 _hitPoint, _hitNormal, _forwardDir, _sidewaysDir;
  float _load = 0, _forwardSlip = 0, _sidewaysSlip = 0;
  Ref<Collider> _hitCollider;
  float _idleSeconds = 0;  ///< time since any wheel of the body had motor torque
  float _lastSteer = 0, _lastBrake = 0;
  bool _warnedBadSetup = false;

  // The wheels sharing this wheel's body, creation order, this one included.
  bool _groupDirty = true;
  Ref<Rigidbody> _groupBody;
  float _groupMass = 0;
  uint64_t _groupMassVersion = 0;
  float _sprungMass = 0;
  std::vector<Ref<PhysicsWheel>> _group;
};

}  // namespace apex
