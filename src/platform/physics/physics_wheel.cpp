// The ray-cast wheel: one ray, a spring-damper strut and a slip-based tyre per fixed step.
#include "platform/physics/physics_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/raycast_hit.h"
#include "platform/physics/rigidbody.h"

namespace apex {
namespace {

constexpr float kMinSlip = 1e-5f;
constexpr float kSubStepSpeed = 5;  // m/s: below it the tyre runs in sub-steps
constexpr int kSubSteps = 4;
constexpr float kHoldSpeed = 0.2f;                 // m/s
constexpr float kHoldIdleSeconds = 1;              // no throttle this long lets a slow vehicle park
constexpr float kMaxCompressionSpeed = 3;          // m/s, damper input clamp
constexpr float kSteepestGroundCos = 0.17364818f;  // cos 80 degrees
constexpr float kBumpStopCorrection = 0.2f;  // share of a bump-stop overshoot removed per step
constexpr float kMinEffectiveMass = 1;       // kg
constexpr float kMinInertia = 1e-3f;         // kg*m^2
constexpr float kSpinAwake = 0.05f;          // rad/s: a wheel spinning faster keeps the body awake

float SignOf(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

bool Finite(float v) { return std::isfinite(v); }

// 1 / (the body's mass as felt by an impulse at `point` along unit `dir`): translation plus the
// rotation the impulse causes about the centre of mass (frozen axes do not turn).
float InverseMassAt(const Rigidbody& body, const Vector3& point, const Vector3& dir) {
  float inverse = body.mass > 0 ? 1 / body.mass : 0;
  Vector3 arm =
      Quaternion::Inverse(body.rotation()) * Vector3::Cross(point - body.worldCenterOfMass(), dir);
  Vector3 moments = body.inertiaTensor();
  auto turn = [&](float a, float moment, RigidbodyConstraints freeze) {
    return moment > 0 && !HasConstraint(body.constraints, freeze) ? a * a / moment : 0.0f;
  };
  return inverse + turn(arm.x, moments.x, RigidbodyConstraints::FreezeRotationX) +
         turn(arm.y, moments.y, RigidbodyConstraints::FreezeRotationY) +
         turn(arm.z, moments.z, RigidbodyConstraints::FreezeRotationZ);
}

}  // namespace

void PhysicsWheel::Reflect(TypeBuilder<PhysicsWheel>& t) {
  t.Field("center", &PhysicsWheel::center)
      .Field("radius", &PhysicsWheel::radius)
      .Field("mass", &PhysicsWheel::mass)
      .Field("wheelDampingRate", &PhysicsWheel::wheelDampingRate)
      .Field("suspensionDistance", &PhysicsWheel::suspensionDistance)
      .Field("forceAppPointDistance", &PhysicsWheel::forceAppPointDistance)
      .Field("suspensionSpring", &PhysicsWheel::suspensionSpring)
      .Field("forwardFriction", &PhysicsWheel::forwardFriction)
      .Field("sidewaysFriction", &PhysicsWheel::sidewaysFriction)
      .Field("motorTorque", &PhysicsWheel::motorTorque)
      .Field("brakeTorque", &PhysicsWheel::brakeTorque)
      .Field("steerAngle", &PhysicsWheel::steerAngle)
      .Field("grip", &PhysicsWheel::grip)
      .Field("rollingResistance", &PhysicsWheel::rollingResistance);
  t.Order(ExecutionOrder::kWheel);
}

// ---- the model as plain functions ----

PhysicsWheel::SpinResult PhysicsWheel::IntegrateSpin(float omega, float motorTorque,
                                                     float brakeTorque, float inertia,
                                                     float dampingRate, float dt) {
  float perTorque = dt / std::max(inertia, kMinInertia);
  float driven = omega + perTorque * motorTorque;
  SpinResult result;
  if (brakeTorque > 0) {
    // A wheel at rest brakes against the way the motor would turn it.
    float dir = omega != 0 ? SignOf(omega) : SignOf(motorTorque);
    float braked = driven - dir * perTorque * brakeTorque;
    if (dir == 0 || SignOf(braked) != dir) {
      result.locked = true;
      return result;
    }
    driven = braked;
  }
  result.omega = driven / (1 + std::max(0.0f, dampingRate) * perTorque);
  return result;
}

float PhysicsWheel::ForwardSlip(float surfaceSpeed, float vx, bool torqueApplied) {
  float diff = surfaceSpeed - vx;
  float ax = std::fabs(vx), as = std::fabs(surfaceSpeed);
  float s = torqueApplied ? diff / (std::max(ax, as) + 0.1f) : diff / std::max({4.0f, ax, as});
  return std::fabs(s) < kMinSlip ? 0 : s;
}

float PhysicsWheel::SidewaysSlip(float vx, float vy) {
  float a = std::atan(vy / (std::fabs(vx) + 1));
  return std::fabs(a) < kMinSlip ? 0 : a;
}

float PhysicsWheel::LimitSlipForce(float force, float slipVelocity, float inverseMass, float dt) {
  if (!(inverseMass > 0) || !(dt > 0)) return force;
  float limit = std::fabs(slipVelocity) / (dt * inverseMass);
  return std::clamp(force, -limit, limit);
}

float PhysicsWheel::SuspensionForce(float sprungMass, float gravityDown, float spring,
                                    float compression, float damper, float compressionSpeed,
                                    float dt) {
  float speed = std::clamp(compressionSpeed, -kMaxCompressionSpeed, kMaxCompressionSpeed);
  float damping = damper * speed;
  // The damper is explicit: cap it where it would reverse the strut speed within the step.
  if (dt > 0) {
    float cap = std::max(sprungMass, kMinEffectiveMass) * std::fabs(speed) / dt;
    damping = std::clamp(damping, -cap, cap);
  }
  return std::max(0.0f, sprungMass * gravityDown + spring * compression) + damping;
}

void PhysicsWheel::SplitSprungMass(std::span<const Vector2> positions, float bodyMass,
                                   std::span<float> out) {
  size_t n = std::min(positions.size(), out.size());
  if (n == 0) return;
  if (!(bodyMass > 0) || !Finite(bodyMass)) {
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    return;
  }
  // Minimum-norm shares: m_i = M/n + w . q_i with q_i the positions about their mean, which
  // keeps the sum at M; w puts the mass centre on the body's centre of mass (the origin).
  double meanX = 0, meanZ = 0;
  for (size_t i = 0; i < n; ++i) {
    meanX += positions[i].x;
    meanZ += positions[i].y;
  }
  meanX /= static_cast<double>(n);
  meanZ /= static_cast<double>(n);
  double a = 0, b = 0, c = 0;
  for (size_t i = 0; i < n; ++i) {
    double qx = positions[i].x - meanX, qz = positions[i].y - meanZ;
    a += qx * qx;
    b += qx * qz;
    c += qz * qz;
  }
  double tx = -bodyMass * meanX, tz = -bodyMass * meanZ;
  double wx = 0, wz = 0;
  double trace = a + c;
  double det = a * c - b * b;
  if (trace > 1e-12) {
    if (det > 1e-6 * trace * trace) {
      wx = (c * tx - b * tz) / det;
      wz = (a * tz - b * tx) / det;
    } else {
      // Wheels in one line (a bike): balance along that line only.
      double half = (a - c) / 2;
      double major = (a + c) / 2 + std::sqrt(half * half + b * b);
      double ux = b, uz = major - a;
      double vx = major - c, vz = b;
      if (vx * vx + vz * vz > ux * ux + uz * uz) {
        ux = vx;
        uz = vz;
      }
      double len = std::sqrt(ux * ux + uz * uz);
      if (len > 0) {
        ux /= len;
        uz /= len;
        double k = (tx * ux + tz * uz) / major;
        wx = k * ux;
        wz = k * uz;
      }
    }
  }
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double share = bodyMass / static_cast<double>(n) + wx * (positions[i].x - meanX) +
                   wz * (positions[i].y - meanZ);
    // A centre of mass outside the wheels' reach cannot be balanced: no share goes negative.
    if (!(share > 0)) share = 0;
    out[i] = static_cast<float>(share);
    sum += share;
  }
  for (size_t i = 0; i < n; ++i)
    out[i] =
        sum > 0 ? static_cast<float>(out[i] * (bodyMass / sum)) : bodyMass / static_cast<float>(n);
}

// ---- the component ----

float PhysicsWheel::sprungMass() const {
  if (Rigidbody* body = attachedRigidbody()) const_cast<PhysicsWheel*>(this)->RefreshGroup(body);
  return _sprungMass;
}

float PhysicsWheel::rpm() const { return _omega * 60.0f / (2 * Mathf::PI); }

Rigidbody* PhysicsWheel::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

bool PhysicsWheel::GetGroundHit(WheelHit& hit) const {
  hit = WheelHit{};
  if (!_grounded) return false;
  hit.point = _hitPoint;
  hit.normal = _hitNormal;
  hit.forwardDir = _forwardDir;
  hit.sidewaysDir = _sidewaysDir;
  hit.force = _load;
  hit.forwardSlip = _forwardSlip;
  hit.sidewaysSlip = _sidewaysSlip;
  hit.collider = _hitCollider.get();
  return true;
}

void PhysicsWheel::GetWorldPose(Vector3& pos, Quaternion& rot) const {
  Transform* t = transform();
  if (!t) {
    pos = Vector3::zero();
    rot = Quaternion::identity();
    return;
  }
  Quaternion frame = t->rotation();
  float travel = _grounded ? _travel : std::max(0.0f, suspensionDistance);
  pos = t->TransformPoint(center) - (frame * Vector3::up()) * travel;
  rot = frame * Quaternion::AngleAxis(steerAngle, Vector3::up()) *
        Quaternion::AngleAxis(_spinDegrees, Vector3::right());
}

void PhysicsWheel::OnEnable() {
  MarkGroupDirty();
  if (SceneObject* o = gameObject(); o && o->scene())
    PhysicsWorld::Get(*o->scene()).AddWheel(*this);
}

void PhysicsWheel::OnDisable() {
  MarkGroupDirty();
  ClearContact();
  if (SceneObject* o = gameObject(); o && o->scene())
    if (PhysicsWorld* world = PhysicsWorld::Of(*o->scene())) world->RemoveWheel(*this);
}

void PhysicsWheel::MarkGroupDirty() {
  _groupDirty = true;
  auto mark = [](Rigidbody* body) {
    if (!body || !body->gameObject()) return;
    for (PhysicsWheel* w : body->gameObject()->GetComponentsInChildren<PhysicsWheel>(true))
      w->_groupDirty = true;
  };
  Rigidbody* body = attachedRigidbody();
  mark(body);
  if (Rigidbody* old = _groupBody.get(); old != body) mark(old);
}

void PhysicsWheel::RefreshGroup(Rigidbody* body) {
  if (!_groupDirty && _groupBody.get() == body && body->mass == _groupMass &&
      body->massPropertiesVersion() == _groupMassVersion)
    return;
  std::vector<PhysicsWheel*> wheels;
  for (PhysicsWheel* w : body->gameObject()->GetComponentsInChildren<PhysicsWheel>(false))
    if ((w == this || w->isActiveAndEnabled()) && w->attachedRigidbody() == body)
      wheels.push_back(w);
  if (std::find(wheels.begin(), wheels.end(), this) == wheels.end()) wheels.push_back(this);
  std::sort(wheels.begin(), wheels.end(), [](const PhysicsWheel* l, const PhysicsWheel* r) {
    return l->creationIndex() < r->creationIndex();
  });

  Quaternion toBody = Quaternion::Inverse(body->rotation());
  Vector3 centre = body->worldCenterOfMass();
  std::vector<Vector2> positions;
  positions.reserve(wheels.size());
  for (PhysicsWheel* w : wheels) {
    Vector3 local = toBody * (w->transform()->TransformPoint(w->center) - centre);
    positions.push_back({local.x, local.z});
  }
  std::vector<float> shares(wheels.size());
  SplitSprungMass(positions, body->mass, shares);

  std::vector<Ref<PhysicsWheel>> group(wheels.begin(), wheels.end());
  for (size_t i = 0; i < wheels.size(); ++i) {
    PhysicsWheel& w = *wheels[i];
    w._sprungMass = shares[i];
    w._group = group;
    w._groupBody = body;
    w._groupMass = body->mass;
    w._groupMassVersion = body->massPropertiesVersion();
    w._groupDirty = false;
  }
}

bool PhysicsWheel::HoldsBody(float bodySpeed) const {
  return bodySpeed < kHoldSpeed && (_idleSeconds >= kHoldIdleSeconds || brakeTorque > 0);
}

bool PhysicsWheel::SettingsUsable() const {
  auto curveFinite = [](const WheelFrictionCurve& c) {
    return Finite(c.extremumSlip) && Finite(c.extremumValue) && Finite(c.asymptoteSlip) &&
           Finite(c.asymptoteValue) && Finite(c.stiffness);
  };
  return radius > 0 && Finite(radius) && Finite(mass) && Finite(wheelDampingRate) &&
         Finite(suspensionDistance) && Finite(forceAppPointDistance) && Finite(center.x) &&
         Finite(center.y) && Finite(center.z) && Finite(suspensionSpring.spring) &&
         Finite(suspensionSpring.damper) && Finite(suspensionSpring.targetPosition) &&
         curveFinite(forwardFriction) && curveFinite(sidewaysFriction) && Finite(motorTorque) &&
         Finite(brakeTorque) && Finite(steerAngle) && Finite(grip) &&
         Finite(rollingResistance);
}

void PhysicsWheel::ClearContact() {
  _grounded = false;
  _hitPoint = _hitNormal = _forwardDir = _sidewaysDir = Vector3::zero();
  _load = _forwardSlip = _sidewaysSlip = 0;
  _hitCollider.Reset();
  _travel = std::max(0.0f, suspensionDistance);
}

void PhysicsWheel::Step(float dt) {
  if (!(dt > 0)) return;
  Rigidbody* body = attachedRigidbody();
  SceneObject* owner = gameObject();
  PhysicsWorld* world = owner && owner->scene() ? PhysicsWorld::Of(*owner->scene()) : nullptr;
  if (!body || !world) {
    ClearContact();
    return;
  }
  if (!SettingsUsable()) {
    if (!_warnedBadSetup)
      Debug::LogWarning("PhysicsWheel on " + owner->name +
                        ": radius must be positive and every setting finite; the wheel is off");
    _warnedBadSetup = true;
    ClearContact();
    return;
  }
  _warnedBadSetup = false;
  RefreshGroup(body);

  float brake = std::max(0.0f, brakeTorque);
  bool input = motorTorque != 0 || steerAngle != _lastSteer || brake != _lastBrake;
  _lastSteer = steerAngle;
  _lastBrake = brake;
  bool throttle = false;
  for (const Ref<PhysicsWheel>& ref : _group)
    if (PhysicsWheel* w = ref.get(); w && w->motorTorque != 0) throttle = true;
  _idleSeconds = throttle ? 0 : std::min(_idleSeconds + dt, 2 * kHoldIdleSeconds);

  // A sleeping body with idle wheels stays asleep and keeps its last contact.
  bool spinning = std::fabs(_omega) > kSpinAwake;
  if (body->IsSleeping() && !input && !spinning) return;
  if (input || spinning) body->WakeUp();

  Transform* t = transform();
  Quaternion frame = t->rotation();
  Vector3 up = frame * Vector3::up();
  Vector3 mount = t->TransformPoint(center);
  float r = radius;
  float travel = std::max(0.0f, suspensionDistance);
  float target = Mathf::Clamp01(suspensionSpring.targetPosition);
  float restExtension = (1 - target) * travel;
  float inertia = std::max(kMinInertia, 0.5f * std::max(0.0f, mass) * r * r);
  float damping = std::max(0.0f, wheelDampingRate);

  // 1. The ray from one radius above the mount, past full extension.
  RaycastHit hit;
  bool found = world->Raycast(mount + up * r, -up, 3 * r + travel, Physics::kAllLayers, body, hit);
  if (found && (hit.distance <= 0 || Vector3::Dot(hit.normal, up) < kSteepestGroundCos))
    found = false;  // a hit inside the ray origin, a back face or a wall
  float extension = found ? hit.distance - 2 * r : 0;
  float compression = restExtension - extension;

  if (!found || compression < -target * travel) {
    _omega = IntegrateSpin(_omega, motorTorque, brake, inertia, damping, dt).omega;
    ClearContact();
    _spinDegrees = Mathf::Repeat(_spinDegrees + _omega * dt * Mathf::Rad2Deg, 360);
    return;
  }

  // 2-3. Suspension and tyre load.
  Vector3 n = hit.normal;
  Rigidbody* ground = hit.rigidbody;
  if (ground == body) ground = nullptr;
  Vector3 vRel = body->GetPointVelocity(hit.point);
  if (ground) vRel -= ground->GetPointVelocity(hit.point);
  float upDotN = Vector3::Dot(up, n);
  float approach = -Vector3::Dot(vRel, n);
  Vector3 g = body->useGravity ? Physics::gravity : Vector3::zero();
  float gravityDown = std::max(0.0f, -Vector3::Dot(g, up));
  float m = std::max(_sprungMass, kMinEffectiveMass);
  float compressionSpeed = approach / upDotN;
  float strut =
      SuspensionForce(_sprungMass, gravityDown, std::max(0.0f, suspensionSpring.spring),
                      compression, std::max(0.0f, suspensionSpring.damper), compressionSpeed, dt);
  float load = std::max(0.0f, strut * upDotN);
  if (compression > restExtension) {
    // Bump stop: past the top of the travel the strut is rigid.
    float overshoot = compression - restExtension;
    load += m * (std::max(0.0f, approach) + kBumpStopCorrection * overshoot / dt) / dt;
  }

  // 4. Contact frame of the steered wheel on the ground plane.
  Vector3 steered = frame * (Quaternion::AngleAxis(steerAngle, Vector3::up()) * Vector3::forward());
  Vector3 fwd = Vector3::ProjectOnPlane(steered, n).normalized();
  if (fwd == Vector3::zero()) fwd = Vector3::Cross(frame * Vector3::right(), n).normalized();
  Vector3 side = Vector3::Cross(n, fwd);
  float vx = Vector3::Dot(vRel, fwd);
  float vy = Vector3::Dot(vRel, side);
  float gx = Vector3::Dot(g, fwd);
  float gy = Vector3::Dot(g, side);
  bool torqueApplied = motorTorque != 0 || brake > 0;
  float planarSpeed = std::sqrt(vx * vx + vy * vy);

  // The tyre forces scale with the ground's grip; the suspension's push does not.
  const float tyreLoad = load * std::max(grip, 0.0f);
  Vector3 forcePoint = mount - up * (restExtension + r) + up * forceAppPointDistance;
  float jx = 0, jy = 0;  // tyre impulses along fwd and side, N*s
  if (planarSpeed < kHoldSpeed && HoldsBody(body->velocity().magnitude())) {
    // 9. Parked: the held wheels share the body. Each takes its share of the pull of gravity
    // along the ground for the coming step exactly (so nothing creeps), and stops the contact's
    // motion through the mass the body has at that point: a share of the full body mass there
    // would overcorrect the body's rocking together with the dampers.
    bool idle = _idleSeconds >= kHoldIdleSeconds;
    float heldMass = 0;
    for (const Ref<PhysicsWheel>& ref : _group)
      if (PhysicsWheel* w = ref.get(); w && (idle || w->brakeTorque > 0))
        heldMass += w->_sprungMass;
    float share = heldMass > 0 ? _sprungMass / heldMass : 0;
    float limitX =
        std::fabs(forwardFriction.extremumValue * forwardFriction.stiffness) * tyreLoad * dt;
    if (!idle) limitX = std::min(limitX, brake / r * dt);
    float limitY =
        std::fabs(sidewaysFriction.extremumValue * sidewaysFriction.stiffness) * tyreLoad * dt;
    float carried = share * body->mass * dt;
    float inverseX = InverseMassAt(*body, forcePoint, fwd);
    float inverseY = InverseMassAt(*body, forcePoint, side);
    jx = -carried * gx - (inverseX > 0 ? share * vx / inverseX : 0);
    jy = -carried * gy - (inverseY > 0 ? share * vy / inverseY : 0);
    jx = std::clamp(jx, -limitX, limitX);
    jy = std::clamp(jy, -limitY, limitY);
    _forwardSlip = ForwardSlip(0, vx, torqueApplied);
    _sidewaysSlip = SidewaysSlip(vx, vy);
    _omega = 0;
  } else {
    // 5-8, in sub-steps at low speed on a copy of the contact velocities, so the slip
    // formulas that are stiff near rest stay stable.
    int steps = planarSpeed < kSubStepSpeed ? kSubSteps : 1;
    float h = dt / static_cast<float>(steps);
    float inverseForward = r * r / inertia + 1 / m;
    for (int i = 0; i < steps; ++i) {
      SpinResult spin = IntegrateSpin(_omega, motorTorque, brake, inertia, damping, h);
      float surface = spin.omega * r;
      float s = ForwardSlip(surface, vx, torqueApplied);
      float a = SidewaysSlip(vx, vy);
      float fx = tyreLoad * forwardFriction.Evaluate(s);
      float fy = -tyreLoad * sidewaysFriction.Evaluate(a);
      fx = LimitSlipForce(fx, surface - vx, spin.locked ? 1 / m : inverseForward, h);
      fy = LimitSlipForce(fy, vy, 1 / m, h);
      if (spin.locked) {
        // The brake holds the wheel until motor and road torque together overcome it.
        float free = motorTorque - fx * r;
        _omega = std::fabs(free) > brake ? h / inertia * (free - SignOf(free) * brake) : 0;
      } else {
        _omega = spin.omega - h * fx * r / inertia;
      }
      vx += (fx / m + gx) * h;
      vy += (fy / m + gy) * h;
      jx += fx * h;
      jy += fy * h;
      _forwardSlip = s;
      _sidewaysSlip = a;
    }
    // Loose ground holds the rolling wheel back, never past standing still along it.
    if (rollingResistance > 0) {
      float inverseX = InverseMassAt(*body, forcePoint, fwd);
      float stop = inverseX > 0 ? std::fabs(vx) / inverseX : 0;
      jx -= SignOf(vx) * std::min(rollingResistance * load * dt, stop);
    }
  }

  // Impulses at the force point, and the reaction on a dynamic ground body.
  Vector3 impulse = n * (load * dt) + fwd * jx + side * jy;
  if (!body->isKinematic) body->AddForceAtPosition(impulse, forcePoint, ForceMode::Impulse);
  if (ground && !ground->isKinematic)
    ground->AddForceAtPosition(-impulse, hit.point, ForceMode::Impulse);

  _grounded = true;
  _hitPoint = hit.point;
  _hitNormal = n;
  _forwardDir = fwd;
  _sidewaysDir = side;
  _load = load;
  _hitCollider = hit.collider;
  _travel = std::clamp(extension, 0.0f, travel);
  _spinDegrees = Mathf::Repeat(_spinDegrees + _omega * dt * Mathf::Rad2Deg, 360);
}

}  // namespace apex
