// Shared behaviour of the motorbike and car controllers.
#include "vehicle/vehicle_controller.h"

#include <cmath>

#include "audio/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/raycast_hit.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/vehicle_math.h"
#include "vehicle/wheels.h"

namespace apex {

// Supplies the steps that vehicle controllers combine: one-time setup, speed reading and limiting,
// gears and engine sound, driving aids, slipstream, nitro and crash sounds. A derived class fills
// the wheel lists, names the wheel that gears follow and cuts its own drive. Setup must come
// first, because nitro restores topSpeed from a value cached there. currentSpeed, topSpeed and
// speedLimit are in the display unit, whereas rigidbody velocities are in world units per second.
VehicleController::~VehicleController() = default;

void VehicleController::Reflect(TypeBuilder<VehicleController>& t) {
  t.Field("_speedUnit", &VehicleController::_speedUnit)
      .Field("forwardSlipLimit", &VehicleController::forwardSlipLimit)
      .Field("sidewaySlipLimit", &VehicleController::sidewaySlipLimit)
      .Field("engineTorque", &VehicleController::engineTorque)
      .Field("brakeTorque", &VehicleController::brakeTorque)
      .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .Field("topSpeed", &VehicleController::topSpeed)
      .Field("boost", &VehicleController::boost)
      .Field("brakeForce", &VehicleController::brakeForce)
      .Field("numberOfGears", &VehicleController::numberOfGears)
      .Field("centerOfMass", &VehicleController::centerOfMass)
      .Field("downforce", &VehicleController::downforce)
      .Field("steerHelper", &VehicleController::steerHelper)
      .Field("traction", &VehicleController::traction)
      .Field("engineAudioSource", &VehicleController::engineAudioSource)
      .Field("nitroAudioSource", &VehicleController::nitroAudioSource)
      .Field("engineSound", &VehicleController::engineSound)
      .Field("nitroSound", &VehicleController::nitroSound)
      .Field("crashSounds", &VehicleController::crashSounds)
      .Field("controllable", &VehicleController::controllable)
      .Field("enableSlipstream", &VehicleController::enableSlipstream)
      .Field("enableNitro", &VehicleController::enableNitro)
      .Field("brakelightGroup", &VehicleController::brakelightGroup)
      .Field("slipstreamRayHeight", &VehicleController::slipstreamRayHeight)
      .Field("slipstreamRayLength", &VehicleController::slipstreamRayLength)
      .Field("slipstreamStrength", &VehicleController::slipstreamStrength)
      .Field("nitroStrength", &VehicleController::nitroStrength)
      .Field("addedNitroSpeed", &VehicleController::addedNitroSpeed)
      .Field("nitroRegenerationRate", &VehicleController::nitroRegenerationRate)
      .Field("nitroDepletionRate", &VehicleController::nitroDepletionRate)
      .Field("nitroCapacity", &VehicleController::nitroCapacity)
      .Field("nitroAddedSpeed", &VehicleController::nitroAddedSpeed)
      .Field("nitroGroup", &VehicleController::nitroGroup);
  t.Order(ExecutionOrder::kVehicle);
}

float VehicleController::SpeedFactor() const { return VehicleMath::SpeedFactor(_speedUnit); }

void VehicleController::SetupRigidbodyCommon() {
  // Stays null when there is no Rigidbody; the force and speed steps test for that and do nothing.
  rigid = GetComponent<Rigidbody>();
  if (!rigid) return;
  rigid->SetCenterOfMass(centerOfMass);
  rigid->SetDrag(0.01f);
  rigid->SetAngularDrag(0);
}

void VehicleController::SetupGears() {
  // Uses topSpeed as it stands at setup. Nitro raising topSpeed later does not rebuild the gear
  // table.
  VehicleMath::BuildGearSpeeds(gearSpeeds, numberOfGears, topSpeed);
  currentGear = 1;
}

void VehicleController::SetupAudio() {
  if (AudioSource* engine = engineAudioSource.get()) {
    engine->clip = engineSound;
    engine->loop = true;
    engine->spatialBlend = 1;
    engine->minDistance = 3;
    // Started once and left looping; EngineSound then only changes pitch and volume.
    engine->Play();
  }
  if (AudioSource* nitro = nitroAudioSource.get()) {
    nitro->clip = nitroSound;
    nitro->loop = true;
    nitro->spatialBlend = 1;
    nitro->minDistance = 3;
    nitro->Stop();
  }
}

void VehicleController::SetupMisc() {
  // Nitro writes this back to topSpeed whenever it is not burning, so with nitro enabled a later
  // change to topSpeed alone does not last; the cache must change too.
  topspeedCache = topSpeed;
  speedLimit = topSpeed;
  // Fixed here: a topSpeed of 120 with 20 added gives 140 while nitro burns.
  nitroTopSpeed = topSpeed + nitroAddedSpeed;
  SetBrakeLights(false);
  if (SceneObject* group = nitroGroup.get()) {
    // The group stays active with continuous emission off; Nitro emits the particles itself, one
    // per system on each burning tick.
    group->SetActive(true);
    for (Transform* child : group->transform()->children())
      if (auto* particles = child->GetComponent<ParticleSystem>())
        particles->SetEnableEmission(false);
  }
  // The race start releases every racer at once.
  if (controllable && RaceManager::instance) controllable = false;
}

void VehicleController::ShiftGears() {
  PhysicsWheel* wheel = GearWheel();
  // A missing or standing wheel counts as not turning forward.
  bool forward = wheel && wheel->rpm() > 0;
  currentGear = VehicleMath::ShiftGear(currentGear, currentSpeed, gearSpeeds, forward);
  EngineSound();
}

void VehicleController::EngineSound() {
  AudioSource* engine = engineAudioSource.get();
  if (!engine) return;  // content supplies one; a template without it just stays silent
  float pitchTarget = VehicleMath::EnginePitchTarget(currentSpeed, gearSpeeds, currentGear);
  // Moves by at most 0.05 per call, so going from 1.0 to 1.5 takes ten calls and a gear change
  // does not make the pitch jump.
  engine->pitch = Mathf::MoveTowards(engine->pitch, pitchTarget, 0.05f);
  // Targets 0.75 at idle and rises with throttle in either direction.
  engine->volume = Mathf::MoveTowards(engine->volume, std::fabs(motorInput) + 0.75f, 0.05f);
}

float VehicleController::CalculateSpeed() const {
  if (!rigid) return 0;
  // Built from the velocity's length, so it is never negative; direction has to come from
  // velocityDir. 10 units per second reads as 22.37 MPH or 36 KPH.
  return VehicleMath::DisplaySpeed(rigid->velocity().magnitude(), _speedUnit);
}

void VehicleController::WheelSpin() {
  auto* drift = GetComponent<DriftPointController>();
  size_t count = std::min(wheelcolliderList.size(), wheelsComponent.size());
  for (size_t i = 0; i < count; ++i) {
    PhysicsWheel* wheel = wheelcolliderList[i].get();
    Wheels* effects = wheelsComponent[i].get();
    if (!wheel) continue;
    WheelHit hit;
    wheel->GetGroundHit(hit);
    // Either kind of slip is enough, and the absolute values make both directions count.
    bool slipping = std::fabs(hit.forwardSlip) >= forwardSlipLimit ||
                    std::fabs(hit.sidewaysSlip) >= sidewaySlipLimit;
    if (effects) effects->shouldEmit = slipping;
    if (drift) drift->drifting = std::fabs(hit.sidewaysSlip) >= 0.2f;
  }
}

void VehicleController::SpeedLimiter() {
  if (!rigid || !(currentSpeed > speedLimit)) return;
  Vector3 velocity = rigid->velocity();
  // Divides to return from the display unit to world units: a limit of 90 KPH becomes 25 units per
  // second. The whole vector is scaled, so its direction stays the same but any vertical speed
  // shrinks too.
  rigid->SetVelocity(velocity.normalized() * (speedLimit / SpeedFactor()));
  // Needed because the torque set on an earlier tick would otherwise keep pushing against the
  // limit.
  CutDrive();
}

void VehicleController::ApplyDownforce() {
  if (!rigid) return;
  // Grows in proportion to speed and acts along the body's own down axis, so it still presses
  // towards the surface on a slope.
  rigid->AddForce(-transform()->up() * (downforce * rigid->velocity().magnitude()));
}

Vector3 VehicleController::CalculateVelocityDirection() const {
  if (!rigid) return {};
  // In the vehicle's own axes, z is positive when moving forward and negative when rolling back.
  return transform()->InverseTransformDirection(rigid->velocity());
}

void VehicleController::SteerHelperStep(float scale) {
  if (!rigid) return;
  for (const Ref<PhysicsWheel>& wheel : wheelcolliderList) {
    WheelHit hit;
    if (wheel) wheel->GetGroundHit(hit);
    // One wheel without contact is enough to stop the helper for this tick.
    if (hit.normal == Vector3::zero()) return;  // in the air: keep the old heading
  }
  float heading = transform()->eulerAngles().y;
  float turn = 0;
  // Turns the velocity about the world's vertical axis, so travel follows the new heading without
  // changing total or vertical speed.
  if (VehicleMath::SteerHelperTurn(currentRotation, heading, steerHelper * scale, turn))
    rigid->SetVelocity(Quaternion::AngleAxis(turn, Vector3::up()) * rigid->velocity());
  // Stored only after the comparison above, which needs the previous heading.
  currentRotation = heading;
}

void VehicleController::CoastingDrag() {
  if (!rigid || motorInput != 0 || brakeInput != 0) return;
  // Below 1 unit per second no drag is applied, so the fixed force cannot push a nearly still
  // vehicle back and forth.
  if (!(rigid->velocity().magnitude() > 1)) return;
  Vector3 forward = transform()->forward();
  // Acts against the direction of travel, taken from the stored velocityDir.
  rigid->AddForce(velocityDir.z >= 0.01f ? forward * -250.0f : forward * 250.0f);
}

void VehicleController::Boost() {
  // Any positive throttle gives the full boost; it stops once currentSpeed reaches the limit.
  if (rigid && currentSpeed < speedLimit && motorInput > 0)
    rigid->AddForce(transform()->forward() * boost);
}

void VehicleController::SetBrakeLights(bool on) {
  // Switches only on a change, so calling this every tick does not set the group active again.
  if (SceneObject* lights = brakelightGroup.get(); lights && lights->activeSelf() != on)
    lights->SetActive(on);
}

void VehicleController::Slipstream() {
  // The pull needs speed and throttle; without them the ray could change nothing.
  if (!rigid || !(currentSpeed > 40 && motorInput > 0)) return;
  // The height is measured along the world's up axis, not the vehicle's.
  Vector3 origin = transform()->position() + Vector3::up() * slipstreamRayHeight;
  RaycastHit hit;
  // The ray starts inside this vehicle; its own colliders never count as a racer ahead.
  if (!Physics::RaycastIgnoring(origin, transform()->forward(), hit, slipstreamRayLength,
                                Physics::kAllLayers, rigid.get()))
    return;
  SceneObject* other = hit.gameObject();
  Transform* root = hit.root();
  if (!other || !root) return;
  if (other->layer() == Layers::NameToLayer("IgnoreCollision")) return;
  // A Statistics component on the hit object's root marks it as a racer; scenery without one gives
  // no pull.
  if (!root->GetComponent<Statistics>()) return;
  // Acceleration mode leaves mass out, so heavy and light vehicles gain the same.
  rigid->AddForce(transform()->forward() * slipstreamStrength, ForceMode::Acceleration);
}

void VehicleController::Nitro() {
  float dt = Time::deltaTime;
  AudioSource* sound = nitroAudioSource.get();
  // Needs the request, some charge left and throttle together; losing any one of them ends the
  // burn on that tick.
  if (usingNitro && nitroCapacity > 0 && motorInput > 0) {
    topSpeed = nitroTopSpeed;
    // Stops at 0 without passing it. With a depletion rate of 0.2, a full tank of 1 lasts 5
    // seconds.
    nitroCapacity = Mathf::MoveTowards(nitroCapacity, 0, nitroDepletionRate * dt);
    if (rigid) rigid->AddForce(transform()->forward() * nitroStrength, ForceMode::Acceleration);
    if (sound) {
      // Starts the loop only when it is silent, since calling Play on every tick would restart the
      // clip.
      if (!sound->isPlaying()) sound->Play();
      // Closes a share of the gap per tick, 4% at dt 0.02, so the sound swells instead of cutting
      // in.
      sound->volume = Mathf::Lerp(sound->volume, 1, 2 * dt);
      sound->pitch = Mathf::Lerp(sound->pitch, 1.5f, 2 * dt);
    }
    if (SceneObject* group = nitroGroup.get())
      for (Transform* child : group->transform()->children())
        if (auto* particles = child->GetComponent<ParticleSystem>()) particles->Emit(1);
    // Leaves before the fade-out, the topSpeed reset and the refill below, which would undo the
    // burn.
    return;
  }
  if (sound) {
    // Fades the loop towards silence without stopping it, so a new burn can bring it back from its
    // current level.
    sound->volume = Mathf::Lerp(sound->volume, 0, 2 * dt);
    sound->pitch = Mathf::Lerp(sound->pitch, 1, 2 * dt);
  }
  topSpeed = topspeedCache;
  // Holding the request with an empty tank or without throttle keeps the tank from refilling.
  if (!usingNitro && nitroRegenerationRate > 0)
    nitroCapacity = Mathf::MoveTowards(nitroCapacity, 1, nitroRegenerationRate * dt);
}

void VehicleController::OnCollisionEnter(const Collision& collision) {
  // Light touches, below 5 units per second of relative speed, make no sound.
  if (collision.relativeVelocity.magnitude() < 5) return;
  float volume = VehicleMath::CrashVolume(currentSpeed);
  // Each contact point plays its own randomly picked sound at its own position.
  for (int i = 0; i < collision.contactCount; ++i) {
    // Must come before the pick, because an empty list has no valid index.
    if (!SoundManager::instance || crashSounds.empty()) continue;
    int pick = Random::Range(0, static_cast<int>(crashSounds.size()));
    SoundManager::instance->PlayClip(crashSounds[static_cast<size_t>(pick)],
                                     collision.contacts[static_cast<size_t>(i)].point, volume, 1);
  }
}

}  // namespace apex
