// The computer-controlled driver: follows the route target, senses racers, overtakes, reverses out
// of trouble, asks for a respawn, obeys brake zones and fires nitro.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "platform/core/vector3.h"
#include "vehicle/setup_once.h"

namespace apex {

class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;
class ProgressTracker;
class Rigidbody;
class RouteSurface;
class Statistics;
struct RaycastHit;

/// Sits on a racer's root beside the vehicle controller, Statistics and ProgressTracker and drives
/// the vehicle only through its input interface (throttle, brake, steering, nitro request). It
/// can drive a Motorbike_Controller, a Car_Controller or the car-physics package's controller.
/// Speeds are in the vehicle's display unit, distances in world units, angles in degrees.
/// Sensors and the stuck check run in the frame tick, navigation in the physics tick (before the
/// vehicle controllers, which act on the inputs in the same step). The sensors run in the first
/// frame after each physics step, so they cast at most at the physics rate.
class OpponentControl : public Component {
  APEX_COMPONENT(OpponentControl)

 public:
  enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };
  enum class AiState { FollowingPath = 0, Overtaking = 1 };

  OpponentControl() = default;
  OpponentControl(const OpponentControl&) = default;

  AiDifficulty difficulty = AiDifficulty::Meduim;  ///< profile applied when first enabled
  AiState aiState = AiState::FollowingPath;
  Ref<Statistics> stats;               ///< the racer's statistics, found when created
  Ref<Car_Controller> car_controller;  ///< found when created, if the vehicle has one
  Ref<Motorbike_Controller> bike_controller;
  Ref<CarPhysicsController> pcar_controller;  ///< the car-physics package's controller

  // Behaviour.
  float accelerationSensitivity = 1;        ///< 0..1, throttle per display unit of speed deficit
  float accelerationWander = 0.1f;          ///< 0..1, share of the throttle modulated by noise
  float accelerationFluctationRate = 0.5f;  ///< 0..1, time scale of the throttle noise, 1/s
  float brakeSensitivity = 1;               ///< 0..1, throttle per display unit of speed excess
  float steerSensitivity = 0.01f;           ///< 0..0.1, steering per degree of target angle
  float avoidanceSensitivity = 0.1f;        ///< 0..0.2, steering added for a racer at the side
  float maxWanderDistance = 3;              ///< 0..25, largest sideways wander of the aim point
  float wanderRate = 0.1f;                  ///< 0..0.25, time scale of the wander noise, 1/s
  float cautionSpeed = 0.3f;                ///< 0..1, share of the top speed kept at full caution
  float overtakeStrength = 1.5f;            ///< 0..5, sideways aim offset while overtaking
  float nitroProbability = 0.5f;            ///< 0..1, chance to fire nitro at a nitro trigger
  float cautionAngle = 45;                  ///< 0..180, angle at which caution is full
  float cautionAmount = 30;                 ///< degrees of caution per rad/s of spin
  float maxOvertakeTime = 5;                ///< seconds, longest overtaking manoeuvre
  bool randomBehaviour = true;              ///< draw the noise rates when first enabled

  // Surface pace: the driver reads the ground ahead on its route and keeps below its top speed
  // where its tyres grip less than on a good road.
  /// Tyre grip (the surface's grip times the tyre's off-road factor there) at and above which
  /// the driver keeps its full pace; below it the pace falls with the grip, to
  /// `topSpeed * grip / fullPaceGrip`. 0 turns the surface pace off.
  float fullPaceGrip = 0.9f;
  /// Seconds of travel at the current speed over which the driver reads the ground ahead (the
  /// least grip there sets the pace), plus `surfaceLookAheadDistance` world units.
  float surfaceLookAhead = 1.5f;
  float surfaceLookAheadDistance = 10;

  // Sensors.
  float forwardDistance = 18;           ///< length of the three forward rays
  float forwardLateralDistance = 1.5f;  ///< sideways offset of the two outer forward rays
  float sidewayDistance = 2.5f;         ///< length of the two side rays
  float angleDistance = 8;              ///< length of the two diagonal rays
  float sensorHeight = 0;               ///< height of the ray origins above the body origin

  // Misc.
  float respawnTime = 10;  ///< seconds of being stuck before a respawn

  Ref<Transform> target;          ///< the progress tracker's look-ahead target, every physics tick
  Ref<Transform> overtakeTarget;  ///< the racer being overtaken
  Vector3 offsetTargetPos;        ///< the aim point: target plus sideways offset
  Vector3 steerVector;            ///< the aim point in the vehicle's local frame
  Vector3 lastStuckPos;           ///< where the racer was when `stuckTimer` started
  float newSteer = 0;             ///< last steering value, −1..1
  float avoidanceSteer = 0;       ///< steering added by the sensors this frame
  float avoidOffset = 0;          ///< sideways aim offset while overtaking
  float randomValue = 0;          ///< per-driver noise coordinate, 0..100, drawn when created
  float requiredSpeed = 0;        ///< speed wanted now
  float aproachingAngle = 0;      ///< route direction ahead vs heading, 0..180
  float spinningAngle = 0;        ///< spin rate turned into degrees of caution
  float cautionRequired = 0;      ///< 0..1
  float throttleSensitvity = 0;   ///< the gain in use (acceleration or brake sensitivity)
  float throttle = 0;             ///< −1..1 before the split into throttle and brake
  float targetAngle = 0;          ///< bearing of the aim point, right positive
  float stuckTimer = 0;           ///< seconds slow, or still near where it slowed
  float reverseTimer = 0;         ///< seconds spent reversing
  float topSpeed = 0;             ///< top speed in use this physics tick
  float currentSpeed = 0;         ///< the vehicle's speed this physics tick
  float brakeSpeed = 50;          ///< top speed in a brake zone (the last zone's) and knocked out
  float overtakeCounter = 0;      ///< seconds into the current overtake
  bool overtakeNow = false;       ///< the overtake routine is active
  bool reverse = false;           ///< the reverse routine is active
  bool somethingFront = false;    ///< a forward ray hit anything this frame
  bool somethingLeft = false;     ///< a left diagonal or side ray hit anything this frame
  bool somethingRight = false;    ///< a right diagonal or side ray hit anything this frame
  bool brakezone = false;         ///< inside a brake zone

  float surfacePace = 1;           ///< share of the vehicle's top speed the ground ahead allows
  Ref<ProgressTracker> progress;   ///< the racer's place on the route, found when created
  Ref<RouteSurface> routeSurface;  ///< the ground along the route, found on the first start
  /// The least off-road grip factor among the vehicle's tyres, read on the first start.
  float tyreOffRoadGrip = 1;

  static void Reflect(TypeBuilder<OpponentControl>& t);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  /// Applies a difficulty profile (sensitivities, wander and a nitro probability drawn from the
  /// profile's range) and stores it in `difficulty`; Custom changes nothing. Virtual so the race
  /// tests can record what the race hands out; the first-enable call does not go through it.
  virtual void SetDifficulty(AiDifficulty newDifficulty);
  /// Draws `wanderRate` (0.01..0.25) and `accelerationFluctationRate` (0.1..1) when
  /// `randomBehaviour` is set.
  void RandomizeAIBehaviour();

  /// Seven ray casts from the body: sets the "something" flags and `avoidanceSteer`, and starts
  /// an overtake for a racer dead ahead.
  void Sensors();
  /// Counts time spent at 3 or less during a race, and goes on while the racer stays within 2
  /// units of where it slowed (a speed flicking above 3 there does not restart it); reverses out
  /// after 3 s with an obstacle ahead and asks for a respawn after `respawnTime`.
  void CheckIfStuck();
  /// Caution, required speed, aim point, throttle and steering, written through FeedInput.
  void NavigateAI();
  /// Share of the vehicle's top speed (0..1) the ground ahead allows: 1 at `fullPaceGrip` or
  /// more, else the least tyre grip over the look-ahead over `fullPaceGrip`.
  float SurfacePace() const;
  /// Writes the inputs of every vehicle controller present: throttle = positive part of `motor`,
  /// brake = negative part of `brake`; reversing swaps to full brake and mirrored steering; the
  /// sensors' avoidance steering is added twice.
  void FeedInput(float motor, float brake, float steer);

  /// One step per frame: aims beside `overtakeTarget` for at most `maxOvertakeTime`, ending
  /// early when the racer falls behind or gets away. Does nothing while another overtake runs.
  Routine AttemptOvertake();
  /// Back to following the route.
  void EndOvertake();
  /// Drives backwards for about 3 seconds. Does nothing while another reverse runs.
  Routine Reverse();
  /// Holds the vehicle's nitro request for `seconds` of scaled time.
  Routine UseNitro(float seconds);
  /// Clears `stuckTimer` and asks the race to put this racer back on its last passed node.
  void RespawnRacer();

  static float PositionDifference(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(a, b);
  }

 private:
  /// First-enable part of SetDifficulty, also for subclasses that override it.
  void ApplyDifficulty(AiDifficulty newDifficulty);
  /// A hit on another racer: not on "IgnoreCollision", with Statistics on its root.
  static bool IsRacerHit(const RaycastHit& hit);
  /// Casts one sensor ray past the vehicle's own body `self`; true on any hit, `racer` tells
  /// whether it hit a racer.
  bool CastSensor(const Vector3& origin, const Vector3& direction, float length,
                  const Rigidbody* self, RaycastHit& hit, bool& racer) const;
  /// A routine this component started; a copy of the component starts with none.
  struct OwnRoutine {
    RoutineHandle handle;
    OwnRoutine() = default;
    OwnRoutine(const OwnRoutine&) {}
    OwnRoutine& operator=(const OwnRoutine&) { return *this; }
    bool Running() const;
    /// True when another routine than the one now running is still alive under this name.
    bool RunningElsewhere() const;
    /// Records the routine now running under this name.
    void Claim();
  };

  SetupOnce _firstEnable;
  bool _stepSinceSensors = true;  ///< a physics tick ran since the sensors last looked
  OwnRoutine _overtakeRoutine;
  OwnRoutine _reverseRoutine;
};

}  // namespace apex

APEX_ENUM(apex::OpponentControl::AiDifficulty, "Custom", "Easy", "Meduim", "Hard");
APEX_ENUM(apex::OpponentControl::AiState, "FollowingPath", "Overtaking");
