// Rigidbody: settings and state forwarded to its Bullet body once it is simulated, kept on the
// component before that (and while it is disabled).
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace apex {

using physics_internal::FromBt;
using physics_internal::ToBt;

namespace {

// Gives a rigid body one interface over two states. While the `_body` link is set, velocities,
// pose and sleep state are read from and written to the Bullet body; otherwise they come from the
// component's own fields or its transform. Forces and moves are only stored here for the physics
// step to take up, and the setters of mass, gravity, kinematic state and constraints have the
// world apply changed settings. Vector and quaternion inputs are tested for NaN and infinity,
// since one such value would spread through the simulation. Constraint flags are also loaded from
// JSON here.
bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void LogNonFinite(const Rigidbody& rb, const char* what) {
  Debug::LogError(std::string("Rigidbody.") + what + " on " + rb.name() +
                  ": non-finite value ignored");
}

struct ConstraintName {
  const char* name;
  RigidbodyConstraints value;
};

constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Searches the table for an exact, case-sensitive match; on failure `out` is left as it was.
Status ConstraintFromName(RigidbodyConstraints& out, const Json& j, const std::string& path) {
  std::string name = j.get<std::string>();
  for (const ConstraintName& c : kConstraintNames)
    if (name == c.name) {
      out = c.value;
      return {};
    }
  return Error{path + ": unknown constraint \"" + name + "\""};
}

}  // namespace

Status FieldTraits<RigidbodyConstraints>::Load(RigidbodyConstraints& f, const Json& j, LoadContext&,
                                               const std::string& path) {
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    // 126 is the sum of the six axis flags, 2 + 4 + 8 + 16 + 32 + 64. So 6 passes as position X
    // and Y, while 1, 128 and negative numbers are refused.
    if (v < 0 || (v & ~int64_t{126}) != 0)
      return Error{path + ": constraint flags " + std::to_string(v) + " are out of range"};
    f = static_cast<RigidbodyConstraints>(v);
    return {};
  }
  if (j.is_string()) return ConstraintFromName(f, j, path);
  if (j.is_array()) {
    // Gathered in a local so that a bad entry leaves the field unchanged. An empty list gives
    // None, and a repeated name changes nothing because flags are ORed.
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (size_t i = 0; i < j.size(); ++i) {
      std::string at = path + "/" + std::to_string(i);
      if (!j[i].is_string()) return reflection::Mismatch(at, "constraint name", j[i]);
      RigidbodyConstraints one = RigidbodyConstraints::None;
      Status s = ConstraintFromName(one, j[i], at);
      if (!s) return s;
      all = all | one;
    }
    f = all;
    return {};
  }
  return reflection::Mismatch(path, "constraint name, list of names or flag value", j);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints);
}

void Rigidbody::OnEnable() {
  Scene* scene = gameObject()->scene();
  // Without a running scene no body is asked for, and the component's own fields go on holding its
  // state.
  if (scene && scene->running()) PhysicsWorld::Get(*scene).AddRigidbody(*this);
}

void Rigidbody::OnDisable() {
  // The world is reached through the link, so a component that was never simulated has nothing to
  // remove.
  if (_body) _body->world->owner.RemoveRigidbody(*this);
}

// Empties all four ForceMode buckets; a pending MovePosition or MoveRotation is not touched.
void Rigidbody::ClearForces() {
  for (int i = 0; i < 4; ++i) _linear[i] = _angular[i] = Vector3::zero();
  _hasForces = false;
}

void Rigidbody::SetMass(float kg) {
  // A refused value leaves the old mass in force. Zero cannot be allowed because forces and
  // impulses are divided by mass.
  if (!std::isfinite(kg) || kg <= 0) {
    Debug::LogError("Rigidbody.SetMass on " + name() + ": mass must be above 0");
    return;
  }
  mass = kg;
  if (_body) _body->world->ApplySettingsIfChanged(*_body.get());
}

void Rigidbody::SetDrag(float perSecond) { drag = perSecond; }
void Rigidbody::SetAngularDrag(float perSecond) { angularDrag = perSecond; }
void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  maxAngularVelocity = radiansPerSecond;
}

void Rigidbody::SetUseGravity(bool on) {
  useGravity = on;
  if (_body) _body->world->ApplySettingsIfChanged(*_body.get());
}

void Rigidbody::SetIsKinematic(bool on) {
  isKinematic = on;
  if (_body) _body->world->ApplySettingsIfChanged(*_body.get());
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints = c;
  if (_body) _body->world->ApplySettingsIfChanged(*_body.get());
}

Vector3 Rigidbody::velocity() const {
  return _body ? FromBt(_body->body->getLinearVelocity()) : _velocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (!Finite(v)) return LogNonFinite(*this, "SetVelocity");
  if (!_body) {
    _velocity = v;
    // Mirrors the simulated case: a non-zero velocity ends sleep, a zero one leaves a sleeper
    // asleep.
    if (!(v == Vector3::zero())) _asleep = false;
    return;
  }
  _body->body->setLinearVelocity(ToBt(v));
  if (!(v == Vector3::zero())) WakeUp();
}

Vector3 Rigidbody::angularVelocity() const {
  return _body ? FromBt(_body->body->getAngularVelocity()) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (!Finite(w)) return LogNonFinite(*this, "SetAngularVelocity");
  if (!_body) {
    _angularVelocity = w;
    if (!(w == Vector3::zero())) _asleep = false;
    return;
  }
  // The spin passes through the world's LockRotation before Bullet gets it, so angularVelocity()
  // may read back something other than `w`.
  _body->body->setAngularVelocity(_body->world->LockRotation(*_body.get(), ToBt(w)));
  if (!(w == Vector3::zero())) WakeUp();
}

Vector3 Rigidbody::centerOfMass() const {
  return _centerOfMassSet ? _centerOfMass : _computedCenterOfMass;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  if (!Finite(local)) return LogNonFinite(*this, "SetCenterOfMass");
  // Going from computed to explicit counts as a change even if the numbers agree. Repeating the
  // same explicit value stops here, so wheels are not made to split their masses again.
  bool changed = !_centerOfMassSet || !(_centerOfMass == local);
  _centerOfMass = local;
  _centerOfMassSet = true;
  if (!changed) return;
  if (_body) {
    _body->world->ShiftCenterOfMass(*_body.get(), local);
  } else {
    // No world call is made without a body, so the version is bumped here.
    ++_massVersion;
  }
}

void Rigidbody::ResetCenterOfMass() {
  if (!_centerOfMassSet) return;
  _centerOfMassSet = false;
  if (_body) {
    _body->world->ShiftCenterOfMass(*_body.get(), _computedCenterOfMass);
  } else {
    ++_massVersion;
  }
}

Vector3 Rigidbody::worldCenterOfMass() const {
  // Bullet keeps a body's origin at its centre of mass, so no offset is added. For the same reason
  // position() has to ask the world for the transform's pose.
  if (_body) return FromBt(_body->body->getWorldTransform().getOrigin());
  return transform()->position() + transform()->rotation() * centerOfMass();
}

Vector3 Rigidbody::inertiaTensor() const { return _inertia; }

Vector3 Rigidbody::position() const {
  return _body ? _body->world->BodyPosition(*_body.get()) : transform()->position();
}

Quaternion Rigidbody::rotation() const {
  return _body ? _body->world->BodyRotation(*_body.get()) : transform()->rotation();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!Finite(force)) return LogNonFinite(*this, "AddForce");
  // A zero force returns before the wake-up below, so calling this every step with zero does not
  // disturb a sleeping body.
  if (isKinematic || force == Vector3::zero()) return;
  _linear[ModeIndex(mode)] += force;
  _hasForces = true;
  // Only a sleeping body is woken: restarting an awake body's rest timer would keep a parked
  // vehicle (whose wheels push it every step) from ever falling asleep.
  if (IsSleeping()) WakeUp();
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  AddForce(rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                                   ForceMode mode) {
  if (!Finite(force) || !Finite(worldPoint)) return LogNonFinite(*this, "AddForceAtPosition");
  AddForce(force, mode);
  // The lever arm runs from the centre of mass to the point: a force of (0, 0, 10) applied 1 m out
  // along x gives a torque of (0, -10, 0). A force through the centre gives zero torque, which
  // AddTorque ignores.
  AddTorque(Vector3::Cross(worldPoint - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!Finite(torque)) return LogNonFinite(*this, "AddTorque");
  if (isKinematic || torque == Vector3::zero()) return;
  _angular[ModeIndex(mode)] += torque;
  _hasForces = true;
  if (IsSleeping()) WakeUp();
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  AddTorque(rotation() * torque, mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  // Adds the spin's share, angular velocity cross lever arm: turning at 2 rad/s about y, a point 3
  // m out along x gains (0, 0, -6) m/s.
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void Rigidbody::MovePosition(const Vector3& p) {
  if (!Finite(p)) return LogNonFinite(*this, "MovePosition");
  // Only one target is kept, so the last call before the step wins.
  _movePosition = p;
  _movePositionPending = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  if (!Finite(q)) return LogNonFinite(*this, "MoveRotation");
  _moveRotation = q.normalized();
  _moveRotationPending = true;
}

void Rigidbody::WakeUp() {
  _asleep = false;
  // Forced activation also resets Bullet's deactivation time, which restarts the rest timer.
  // Simulated kinematic bodies are left out here, in Sleep and in IsSleeping, so they never report
  // being asleep.
  if (_body && !_body->kinematic) _body->body->activate(true);
}

void Rigidbody::Sleep() {
  if (!_body) {
    _asleep = true;
    _velocity = _angularVelocity = Vector3::zero();
    return;
  }
  if (_body->kinematic) return;
  btRigidBody& body = *_body->body;
  // Velocities are cleared before the state changes, so a later wake-up does not resume the old
  // motion.
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setActivationState(ISLAND_SLEEPING);
}

bool Rigidbody::IsSleeping() const {
  if (!_body) return _asleep;
  return !_body->kinematic && !_body->body->isActive();
}

}  // namespace apex
