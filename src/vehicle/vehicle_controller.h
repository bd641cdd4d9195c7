// What the motorbike and car controllers share: the vehicle input interface, speed measurement,
// gear table and engine sound, speed limiter, downforce, slipstream, nitro and crash sounds.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/setup_once.h"
#include "vehicle/speed_unit.h"
#include "vehicle/wheels.h"

namespace apex {

/// Base of `Motorbike_Controller` and `Car_Controller`. Speeds, top speeds and thresholds are in
/// `_speedUnit`; forces in N, torques in N·m, angles in degrees. Setup runs when the component is
/// first enabled (every copy sets itself up again on its own objects).
class VehicleController : public Component {
  APEX_COMPONENT(VehicleController)

 public:
  ~VehicleController() override = 0;

  SpeedUnit _speedUnit = SpeedUnit::MPH;

  /// Visual wheels, physics wheels and their `Wheels` components, in the controller's wheel
  /// order; rebuilt at setup.
  std::vector<Ref<Transform>> wheeltransformList;
  std::vector<Ref<PhysicsWheel>> wheelcolliderList;
  std::vector<Ref<Wheels>> wheelsComponent;

  float forwardSlipLimit = 0.4f;   ///< forward slip from which a wheel counts as slipping
  float sidewaySlipLimit = 0.35f;  ///< sideways slip (radians) from which a wheel slips
  float engineTorque = 1000;       ///< motor torque of a driven wheel at full throttle, N·m
  float brakeTorque = 1000;        ///< brake torque of a braked wheel at full brake, N·m
  float maxSteerAngle = 30;        ///< steering lock at rest, degrees
  float topSpeed = 150;            ///< display units; raised while nitro burns
  float boost = 2000;              ///< forward force while accelerating below the limit, N
  float currentSpeed = 0;          ///< state: display speed, a whole number, never negative
  float currentSteerAngle = 0;     ///< state: steering lock for the current speed, degrees
  float brakeForce = 8000;         ///< backward force while braking, N
  int numberOfGears = 6;
  int currentGear = 0;            ///< state: 1 after setup
  std::vector<float> gearSpeeds;  ///< display speed at which each gear begins, built at setup
  Ref<Rigidbody> rigid;           ///< the body on this object, found at setup
  Vector3 centerOfMass;           ///< body-local centre of mass
  float downforce = 100;          ///< downforce per world unit per second of speed, N
  float steerHelper = 0.5f;       ///< 0..1, share of each heading change given to the velocity
  float traction = 0.5f;          ///< 0..1, sideways grip bonus: stiffness 1 + traction

  Ref<AudioSource> engineAudioSource;  ///< looping engine sound (content supplies one)
  Ref<AudioSource> nitroAudioSource;   ///< looping nitro sound, optional
  std::shared_ptr<AudioClip> engineSound;
  std::shared_ptr<AudioClip> nitroSound;
  std::vector<std::shared_ptr<AudioClip>> crashSounds;

  /// Input interface: the controller acts on the inputs only while this is set.
  bool controllable = false;
  bool reversing = false;  ///< state: riding backwards under the brake input
  bool enableSlipstream = false;
  bool enableNitro = false;
  bool usingNitro = false;        ///< input interface: nitro requested
  bool onPenaltySurface = false;  ///< penalty flag (only the car derives it from its wheels)

  Ref<SceneObject> brakelightGroup;  ///< optional brake-light objects
  float speedLimit = 0;              ///< state: topSpeed, or the reverse limit while reversing
  Vector3 velocityDir;               ///< state: body-local velocity after the last physics tick
  float currentRotation = 0;         ///< state: heading (degrees) at the last steer-helper step
  float topspeedCache = 0;           ///< topSpeed as configured, restored when nitro stops

  float slipstreamRayHeight = 0;       ///< world units above the body origin
  float slipstreamRayLength = 20;      ///< world units
  float slipstreamStrength = 2.5f;     ///< 0.1..5, acceleration, world units / s²
  float nitroStrength = 5;             ///< 0..10, acceleration, world units / s²
  float addedNitroSpeed = 25;          ///< kept for content; the controllers do not read it
  float nitroRegenerationRate = 0.1f;  ///< tank share refilled per second while not requested
  float nitroDepletionRate = 0.25f;    ///< tank share used per second while burning
  float nitroCapacity = 1;             ///< tank level 0..1
  float nitroAddedSpeed = 20;          ///< top-speed increase while burning, display units
  float nitroTopSpeed = 0;             ///< topSpeed + nitroAddedSpeed, computed at setup
  Ref<SceneObject> nitroGroup;         ///< parent of the nitro flame particle systems, optional

  float motorInput = 0;  ///< input interface: throttle 0..1
  float brakeInput = 0;  ///< input interface: brake / reverse 0..1
  float steerInput = 0;  ///< input interface: steering −1..1, right positive

  static void Reflect(TypeBuilder<VehicleController>& t);

  // Shared operations of both controllers.
  void SetupGears();
  void SetupAudio();
  void SetupMisc();
  /// Up and down shift for this frame, then EngineSound.
  void ShiftGears();
  void EngineSound();
  /// Display speed of the body: |velocity| × unit factor, rounded halves to even.
  float CalculateSpeed() const;
  /// Marks each wheel slipping beyond the limits as emitting and feeds the drift scorer.
  void WheelSpin();
  void SpeedLimiter();
  void ApplyDownforce();
  /// The body velocity in the body's local frame.
  Vector3 CalculateVelocityDirection() const;
  void Slipstream();
  void Nitro();
  void OnCollisionEnter(const Collision& collision) override;

  /// Speed factor of `_speedUnit` (world units per second to display units).
  float SpeedFactor() const;

 protected:
  VehicleController() = default;
  VehicleController(const VehicleController&) = default;

  /// Common part of SetupRigidbody: the body on this object, centre of mass, drags.
  void SetupRigidbodyCommon();
  /// The wheel whose rotation allows an up-shift.
  virtual PhysicsWheel* GearWheel() const = 0;
  /// Zeroes the motor torque of the driven wheels (speed limiter).
  virtual void CutDrive() = 0;
  /// The steer-helper step: rotates the velocity with the heading when every wheel in the list
  /// touches the ground; `scale` multiplies steerHelper.
  void SteerHelperStep(float scale);
  /// Fixed rolling drag of 250 N against the direction of travel while coasting above 1 unit/s.
  void CoastingDrag();
  /// Forward force `boost` while below the speed limit under throttle.
  void Boost();
  /// Shows the brake-light group exactly when `on`.
  void SetBrakeLights(bool on);

  SetupOnce _setup;
};

}  // namespace apex
