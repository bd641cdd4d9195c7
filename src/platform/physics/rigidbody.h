// A simulated rigid body: mass, velocities, drag, forces, constraints and sleeping; its shape is
// the compound of the colliders below it that have no nearer body.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_link.h"

namespace apex {

enum class ForceMode {
  Force,           ///< N (or N*m); scaled by the step time and divided by mass (or inertia)
  Acceleration,    ///< m/s^2 (or rad/s^2); scaled by the step time, mass ignored
  Impulse,         ///< N*s (or N*m*s); divided by mass (or inertia)
  VelocityChange,  ///< m/s (or rad/s) added as is
};

/// Bit flags; positions are frozen along world axes, rotations about the body's own axes.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) & 126u);
}
/// True when every flag of `flags` is set in `set`.
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (set & flags) == flags;
}

namespace physics_internal {
struct BodyRec;
}

class Rigidbody : public Component {
  APEX_COMPONENT(Rigidbody)

 public:
  float mass = 1;                ///< kg, > 0
  float drag = 0;                ///< linear drag, 1/s: v *= 1 / (1 + dt * drag) every step
  float angularDrag = 0.05f;     ///< angular drag, 1/s, applied like `drag`
  float maxAngularVelocity = 7;  ///< rad/s cap on |angularVelocity|
  bool useGravity = true;
  /// Moved only by its transform and MovePosition/MoveRotation; pushes dynamic bodies, is not
  /// pushed back, ignores forces.
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  static void Reflect(TypeBuilder<Rigidbody>& t);

  // Setters take effect on the simulated body at once. Writing the fields directly works too;
  // the world picks such changes up at the next step.
  void SetMass(float kg);
  void SetDrag(float perSecond);
  void SetAngularDrag(float perSecond);
  void SetMaxAngularVelocity(float radiansPerSecond);
  void SetUseGravity(bool on);
  void SetIsKinematic(bool on);
  void SetConstraints(RigidbodyConstraints c);

  /// Velocity of the centre of mass, world, m/s.
  Vector3 velocity() const;
  /// Wakes the body when `v` is not zero.
  void SetVelocity(const Vector3& v);
  /// World angular velocity, rad/s.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  /// Centre of mass in the body's local axes, m (world units, the transform's scale does not
  /// apply). Computed from the colliders (uniform density) unless set.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(const Vector3& local);
  /// Back to the centre of mass computed from the colliders.
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  /// Principal moments of inertia about the local axes through the computed centre of mass,
  /// kg*m^2 (uniform density over the colliders).
  Vector3 inertiaTensor() const;

  /// The simulated pose of the body's transform.
  Vector3 position() const;
  Quaternion rotation() const;

  /// Forces and torques gather until the next physics step, which applies and clears them.
  /// A non-zero one wakes a sleeping body (an awake one keeps its rest timer, so steady small
  /// pushes still let it fall asleep); kinematic bodies ignore them.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// `force` in the body's local axes.
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// Force at a world point: the force on the centre of mass plus the torque about it.
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  /// `torque` in the body's local axes.
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  /// Velocity of the body's material at a world point, m/s.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  /// Moves the body to the pose during the next physics step (a kinematic body gets the
  /// velocity of that move; a dynamic one is placed there keeping its velocity).
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  /// Wakes the body and restarts its rest timer (wheels call it while driven).
  void WakeUp();
  /// Puts the body to sleep at once (velocities cleared) until something wakes it.
  void Sleep();
  /// Dynamic bodies fall asleep after resting for 2 s below 0.1 m/s and 0.1 rad/s.
  bool IsSleeping() const;

  /// Bumped whenever mass or centre of mass change (wheels re-split their sprung masses).
  uint64_t massPropertiesVersion() const { return _massVersion; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;

  static int ModeIndex(ForceMode mode) { return static_cast<int>(mode); }
  void ClearForces();

  WorldLink<physics_internal::BodyRec> _body;
  // State while the body is not simulated (before its first step, or while disabled).
  Vector3 _velocity, _angularVelocity;
  bool _asleep = false;
  Vector3 _centerOfMass;  ///< explicit value when _centerOfMassSet, else the computed one
  bool _centerOfMassSet = false;
  Vector3 _computedCenterOfMass;
  Vector3 _inertia = {1.0f / 6, 1.0f / 6, 1.0f / 6};
  uint64_t _massVersion = 0;
  // Gathered until the next step, one bucket per ForceMode.
  Vector3 _linear[4];
  Vector3 _angular[4];
  bool _hasForces = false;
  bool _movePositionPending = false, _moveRotationPending = false;
  Vector3 _movePosition;
  Quaternion _moveRotation;
};

}  // namespace apex

APEX_ENUM(apex::ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange");

namespace apex {

/// Content writes constraints as a flag value, one flag name ("FreezeRotationZ"), or a list
/// of flag names (["FreezeRotationX", "FreezeRotationZ"]).
template <>
struct FieldTraits<RigidbodyConstraints> {
  static constexpr bool kHasRefs = false;
  static Status Load(RigidbodyConstraints& f, const Json& j, LoadContext&, const std::string& path);
  static void Remap(RigidbodyConstraints&, const RefRemap&) {}
  static Json Save(const RigidbodyConstraints& f) { return static_cast<uint32_t>(f); }
};

}  // namespace apex
