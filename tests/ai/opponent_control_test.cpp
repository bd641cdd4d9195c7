// The opponent driver on a vehicle stand-in: difficulty profiles, caution, throttle and brake,
// steering and wander, ray sensors and avoidance, brake zones, nitro triggers and overtaking.
#include "ai/opponent_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/brakezone.h"
#include "ai/progress_tracker.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/core/random.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "race/statistics.h"
#include "support/runtime_fixture.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

using AiDifficulty = OpponentControl::AiDifficulty;
using AiState = OpponentControl::AiState;

/// An opponent at the origin heading +z, without gravity, with its look-ahead target 20 units
/// straight ahead. The vehicle controller is a real one switched off: it only carries the input
/// interface, and the test sets its speeds.
struct Rig {
  SceneObject* root = nullptr;
  // Carries no gravity and no angular drag, so a velocity or spin that a test sets is not worn
  // down by either before the driver reads it.
  Rigidbody* body = nullptr;
  Statistics* stats = nullptr;
  OpponentControl* driver = nullptr;
  // Null on the Package stand, where package is filled instead; on the Bike and Car stands package
  // is the null one.
  VehicleController* vehicle = nullptr;  ///< the bike or car stand-in
  CarPhysicsController* package = nullptr;
  // Belongs to the statistics component and is filled in after the rig wakes, so it is still null
  // inside a configure callback.
  Transform* target = nullptr;
};

// Chooses the controller MakeRig adds. Bike and Car both end up in Rig::vehicle with a top speed
// of 100, while Package fills Rig::package and keeps the top speed that component comes with.
enum class Stand { Bike, Car, Package };

// Builds a fresh opponent for each case and moves time on by hand. Tests that loop over cases
// reset the runtime first, so that objects left from the previous case are not hit by the sensors
// or triggers of the next one.
class OpponentControlTest : public testing::RuntimeTest {
 protected:
  // Seconds per frame. Durations in the tests follow from it: 50 steps are 1 s, and 1500 steps are
  // 30 s.
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
    // A fixed seed makes the random draws repeat from run to run, so the tests that judge ranges
    // and frequencies give the same result each time.
    Random::InitState(424242);
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    Physics::ResetSettings();
  }

  /// One frame is one physics step.
  void Steps(int n) { StepFrames(n, kStep); }

  /// The driver starts as Custom with no wander and no throttle noise, so that each test turns on
  /// only what it looks at; `configure` may change anything before the rig wakes up.
  template <typename Configure>
  Rig MakeRig(Stand stand, Configure&& configure) {
    Rig rig;
    // Created inactive, so that the components can be added and configured before any of them
    // wakes. The driver applies its difficulty on its first enable, which would otherwise happen
    // before configure had a chance to change it.
    rig.root = SceneObject::Create("Opponent", false);
    rig.body = rig.root->AddComponent<Rigidbody>();
    rig.body->useGravity = false;
    rig.body->mass = 200;
    rig.body->angularDrag = 0;
    SceneObject* shape = SceneObject::Create("Body");
    shape->transform()->SetParent(rig.root->transform(), false);
    // The own body spans 0.5 to each side and 1 to the front and back of the origin. The trigger
    // and collision distances further down are worked out from these half sizes.
    shape->AddComponent<BoxCollider>()->size = {1, 1, 2};
    rig.stats = rig.root->AddComponent<Statistics>();
    rig.root->AddComponent<ProgressTracker>();
    if (stand == Stand::Package) {
      rig.package = rig.root->AddComponent<CarPhysicsController>();
      rig.package->SetEnabled(false);
    } else {
      if (stand == Stand::Bike) {
        rig.vehicle = rig.root->AddComponent<Motorbike_Controller>();
      } else {
        rig.vehicle = rig.root->AddComponent<Car_Controller>();
      }
      rig.vehicle->SetEnabled(false);
      // The base for the expected speeds: with no caution the required speed is 100, and with full
      // caution it is 30.
      rig.vehicle->topSpeed = 100;
    }
    rig.driver = rig.root->AddComponent<OpponentControl>();
    // Custom leaves the gains alone when the driver wakes. A configure callback that picks Easy,
    // Meduim or Hard gets that profile instead, and the profile replaces the zero
    // accelerationWander set below.
    rig.driver->difficulty = AiDifficulty::Custom;
    rig.driver->randomBehaviour = false;
    rig.driver->maxWanderDistance = 0;
    rig.driver->accelerationWander = 0;
    // Runs last before activation, so it can override each default above. It must not touch
    // rig.target, which is still null.
    configure(rig);
    rig.root->SetActive(true);
    rig.target = rig.stats->target;
    // Straight ahead with no rotation, which gives a steering angle of 0 and a caution of 0. A
    // test that wants either moves or turns the target itself.
    rig.target->SetPositionAndRotation({0, 0, 20}, Quaternion::identity());
    Steps(1);  // components start after the fixed steps of their first frame
    // The inputs on the vehicle do not yet reflect anything a test changes from here on; it takes
    // at least one more step for the driver to read the change.
    return rig;
  }
  Rig MakeRig(Stand stand = Stand::Bike) {
    return MakeRig(stand, [](Rig&) {});
  }

  /// A static box; with `racer` its root carries Statistics, as every racer's does.
  static SceneObject* MakeOther(const Vector3& position, bool racer,
                                const std::string& layer = "Default",
                                const Vector3& size = {1, 1, 2}) {
    // No rigidbody is added, so the box stays where it is put, even when the opponent runs into
    // it.
    SceneObject* root = SceneObject::Create(racer ? "Racer" : "Wall");
    root->transform()->SetPosition(position);
    if (racer) root->AddComponent<Statistics>();
    SceneObject* shape = SceneObject::Create("Shape");
    shape->transform()->SetParent(root->transform(), false);
    // The layer goes on the child that holds the collider, while Statistics sits on the root.
    // Recognising a racer therefore takes both the layer of the object that was hit and a look at
    // its root.
    shape->SetLayer(Layers::NameToLayer(layer));
    shape->AddComponent<BoxCollider>()->size = size;
    return root;
  }

  /// A static trigger box around `position`.
  static BoxCollider* MakeTrigger(const std::string& name, const Vector3& position, float size) {
    SceneObject* object = SceneObject::Create(name);
    object->transform()->SetPosition(position);
    auto* box = object->AddComponent<BoxCollider>();
    box->isTrigger = true;
    // The size is the full edge length, so a trigger of 10 at the origin reaches 5 units each way.
    box->size = {size, size, size};
    return box;
  }
};

// Checks the fixed gains on each draw and judges the random nitro probability by the lowest and
// highest of 200 draws.
TEST_F(OpponentControlTest, DifficultyProfilesSetGainsWanderAndDrawNitroFromTheirRange) {
  struct Case {
    AiDifficulty difficulty;
    float acceleration, wander, brake, nitroLow, nitroHigh;
  };
  for (const Case& c : {Case{AiDifficulty::Easy, 0.2f, 1, 0.5f, 0, 0.25f},
                        Case{AiDifficulty::Meduim, 0.8f, 0.3f, 1, 0.25f, 0.75f},
                        Case{AiDifficulty::Hard, 1, 0, 1, 0.5f, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.difficulty));
    auto* driver = SceneObject::Create("Driver")->AddComponent<OpponentControl>();
    float lowest = 1, highest = 0;
    for (int draw = 0; draw < 200; ++draw) {
      driver->SetDifficulty(c.difficulty);
      EXPECT_EQ(driver->difficulty, c.difficulty);
      EXPECT_FLOAT_EQ(driver->accelerationSensitivity, c.acceleration);
      EXPECT_FLOAT_EQ(driver->accelerationWander, c.wander);
      EXPECT_FLOAT_EQ(driver->brakeSensitivity, c.brake);
      lowest = std::min(lowest, driver->nitroProbability);
      highest = std::max(highest, driver->nitroProbability);
    }
    float span = c.nitroHigh - c.nitroLow;
    EXPECT_GE(lowest, c.nitroLow);
    EXPECT_LE(highest, c.nitroHigh);
    // With evenly spread draws, the chance that all 200 miss the lowest tenth of the range is 0.9
    // to the power 200, below one in a billion. For Meduim the range is 0.25 to 0.75, so the
    // lowest draw must fall under 0.30 and the highest must pass 0.70.
    EXPECT_LT(lowest, c.nitroLow + 0.1f * span) << "the draws cover the whole range";
    EXPECT_GT(highest, c.nitroHigh - 0.1f * span);
  }
}

TEST_F(OpponentControlTest, CustomKeepsTheTemplateSettingsAndTheDifficulty) {
  auto* driver = SceneObject::Create("Driver")->AddComponent<OpponentControl>();
  driver->SetDifficulty(AiDifficulty::Hard);
  driver->accelerationSensitivity = 0.45f;
  driver->accelerationWander = 0.6f;
  driver->brakeSensitivity = 0.35f;
  driver->nitroProbability = 0.9f;
  // Custom is a request to change nothing. The gains set by hand stay, and the difficulty still
  // reads Hard, because Custom itself is not stored by this call.
  driver->SetDifficulty(AiDifficulty::Custom);
  EXPECT_EQ(driver->difficulty, AiDifficulty::Hard);
  EXPECT_FLOAT_EQ(driver->accelerationSensitivity, 0.45f);
  EXPECT_FLOAT_EQ(driver->accelerationWander, 0.6f);
  EXPECT_FLOAT_EQ(driver->brakeSensitivity, 0.35f);
  EXPECT_FLOAT_EQ(driver->nitroProbability, 0.9f);
}

TEST_F(OpponentControlTest, FirstEnableAppliesTheOwnDifficultyAndDrawsTheNoiseRatesOnce) {
  // Inactive at first, so the difficulty can be set before the first enable reads it.
  SceneObject* object = SceneObject::Create("Driver", false);
  auto* driver = object->AddComponent<OpponentControl>();
  driver->difficulty = AiDifficulty::Easy;
  object->SetActive(true);
  EXPECT_FLOAT_EQ(driver->accelerationSensitivity, 0.2f);
  EXPECT_FLOAT_EQ(driver->accelerationWander, 1);
  EXPECT_GE(driver->wanderRate, 0.01f);
  EXPECT_LE(driver->wanderRate, 0.25f);
  EXPECT_GE(driver->accelerationFluctationRate, 0.1f);
  EXPECT_LE(driver->accelerationFluctationRate, 1);
  EXPECT_GE(driver->randomValue, 0);
  EXPECT_LE(driver->randomValue, 100);

  // Handing the vehicle back and forth (the race enables and disables the driver) keeps what
  // the race or the template set since.
  driver->accelerationSensitivity = 0.7f;
  driver->wanderRate = 0.2f;
  driver->SetEnabled(false);
  driver->SetEnabled(true);
  EXPECT_FLOAT_EQ(driver->accelerationSensitivity, 0.7f);
  EXPECT_FLOAT_EQ(driver->wanderRate, 0.2f);

  // Without random behaviour the template's rates stand.
  SceneObject* fixed = SceneObject::Create("Fixed", false);
  auto* plain = fixed->AddComponent<OpponentControl>();
  plain->randomBehaviour = false;
  plain->wanderRate = 0.05f;
  plain->accelerationFluctationRate = 0.9f;
  fixed->SetActive(true);
  EXPECT_FLOAT_EQ(plain->wanderRate, 0.05f);
  EXPECT_FLOAT_EQ(plain->accelerationFluctationRate, 0.9f);
}

// Caution is the larger of two angles divided by 45 degrees and capped at 1: the route's turn
// ahead, and the spin in rad/s times 30. The required speed falls in a straight line from 100 to
// 30 with it. A spin of 0.75 gives 22.5 degrees, caution 0.5 and a speed of 65. In the last case
// the spin's 45 degrees outweigh the route's 10.
TEST_F(OpponentControlTest, CautionFromTheRouteAheadOrFromSpinningCutsTheRequiredSpeed) {
  struct Case {
    float routeYaw;  ///< degrees of the route direction ahead against the heading
    float spin;      ///< rad/s about the vertical
    float caution, requiredSpeed;
  };
  for (const Case& c :
       {Case{0, 0, 0, 100}, Case{22.5f, 0, 0.5f, 65}, Case{45, 0, 1, 30}, Case{-120, 0, 1, 30},
        Case{0, 0.75f, 0.5f, 65}, Case{0, 1.5f, 1, 30}, Case{10, 1.5f, 1, 30}}) {
    SCOPED_TRACE(::testing::Message() << c.routeYaw << " deg, " << c.spin << " rad/s");
    Runtime::Get().Reset();
    Rig rig = MakeRig();
    rig.target->SetRotation(Quaternion::Euler(0, c.routeYaw, 0));
    rig.body->SetAngularVelocity({0, c.spin, 0});
    // A single step, so that the body has not turned far from the heading the expected angles are
    // measured against.
    Steps(1);
    EXPECT_NEAR(rig.driver->aproachingAngle, std::abs(c.routeYaw), 0.05f);
    EXPECT_NEAR(rig.driver->spinningAngle, c.spin * 30, 0.05f);
    EXPECT_NEAR(rig.driver->cautionRequired, c.caution, 1e-3f);
    EXPECT_NEAR(rig.driver->requiredSpeed, c.requiredSpeed, 0.1f);
  }
}

// The gap between required and current speed is multiplied by a gain and clamped to 1; a positive
// result becomes throttle, a negative one brake. At 99.5 the gap of 0.5 gives throttle 0.5. At
// 100.4 the gap of -0.4 times the brake gain 0.5 gives brake 0.2. Knocked out, the top speed drops
// to the brake speed of 50, so 60 is 10 too fast, and 10 times 0.05 gives brake 0.5.
TEST_F(OpponentControlTest, TheSpeedGapBecomesThrottleOrAnEqualBrake) {
  struct Case {
    const char* name;
    float currentSpeed, brakeSensitivity;
    bool knockedOut;
    float motor, brake, gain;
  };
  for (const Case& c :
       {Case{"standing start", 0, 1, false, 1, 0, 1},
        Case{"nearly there", 99.5f, 1, false, 0.5f, 0, 1},
        Case{"on the speed", 100, 1, false, 0, 0, 1},
        Case{"a little fast, soft brakes", 100.4f, 0.5f, false, 0, 0.2f, 0.5f},
        Case{"much too fast", 130, 1, false, 0, 1, 1},
        Case{"knocked out rides at the brake speed", 60, 0.05f, true, 0, 0.5f, 0.05f}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    Rig rig =
        MakeRig(Stand::Bike, [&](Rig& r) { r.driver->brakeSensitivity = c.brakeSensitivity; });
    rig.stats->knockedOut = c.knockedOut;
    // Written straight to the controller. It is switched off, so the value stands and the driver
    // sees exactly this speed.
    rig.vehicle->currentSpeed = c.currentSpeed;
    Steps(1);
    EXPECT_FLOAT_EQ(rig.driver->topSpeed, c.knockedOut ? 50 : 100);
    EXPECT_FLOAT_EQ(rig.driver->throttleSensitvity, c.gain);
    EXPECT_NEAR(rig.vehicle->motorInput, c.motor, 1e-4f);
    EXPECT_NEAR(rig.vehicle->brakeInput, c.brake, 1e-4f);
  }
}

// The noise takes away up to accelerationWander from full throttle: Easy with 1 may drop to 0,
// Meduim with 0.3 no lower than 0.7, and Hard with 0 stays at 1. The bounds 1.0001 and 0.9999 let
// a constant throttle of 1 pass the strict comparisons.
TEST_F(OpponentControlTest, ThrottleNoiseSwingsAnEasyDriverAndLeavesAHardOneAlone) {
  struct Case {
    AiDifficulty difficulty;
    float lowestBelow, highestAbove;  ///< the swing the throttle must reach
    float floor;                      ///< the throttle never drops below this
  };
  for (const Case& c :
       {Case{AiDifficulty::Easy, 0.3f, 0.7f, 0}, Case{AiDifficulty::Meduim, 0.85f, 0.9f, 0.7f},
        Case{AiDifficulty::Hard, 1.0001f, 0.9999f, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.difficulty));
    Runtime::Get().Reset();
    Rig rig = MakeRig(Stand::Bike, [&](Rig& r) {
      r.driver->difficulty = c.difficulty;
      // Set before the rig wakes and kept, because randomBehaviour is off and so no rate is drawn
      // over it.
      r.driver->accelerationFluctationRate = 1;
    });
    float lowest = 2, highest = -1;
    // 30 s of driving, long enough for the noise to reach both ends of the swing that each case
    // demands.
    for (int step = 0; step < 1500; ++step) {
      Steps(1);
      lowest = std::min(lowest, rig.vehicle->motorInput);
      highest = std::max(highest, rig.vehicle->motorInput);
      ASSERT_EQ(rig.vehicle->brakeInput, 0) << "a standing vehicle never brakes";
    }
    EXPECT_LT(lowest, c.lowestBelow);
    EXPECT_GT(highest, c.highestAbove);
    EXPECT_GE(lowest, c.floor);
    EXPECT_LE(highest, 1);
  }
}

// Steering is the angle to the aim point in degrees times 0.01, clamped to 1 either way. A target
// at 10, 10 lies 45 degrees to the right and gives 0.45. One unit to the right and ten behind is
// 174.29 degrees, which would be 1.74 and is cut to 1.
TEST_F(OpponentControlTest, SteersAtTheAimPointBySteerSensitivity) {
  struct Case {
    Vector3 target;
    float angle, steer;
  };
  for (const Case& c : {Case{{0, 0, 20}, 0, 0}, Case{{10, 0, 10}, 45, 0.45f},
                        Case{{-10, 0, 10}, -45, -0.45f}, Case{{20, 0, 0}, 90, 0.9f},
                        Case{{1, 0, -10}, 174.29f, 1}, Case{{-1, 0, -10}, -174.29f, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.target.x << ", " << c.target.z);
    Runtime::Get().Reset();
    Rig rig = MakeRig();
    rig.target->SetPosition(c.target);
    Steps(1);
    EXPECT_NEAR(rig.driver->targetAngle, c.angle, 0.01f);
    EXPECT_NEAR(rig.vehicle->steerInput, c.steer, 1e-4f);
  }
}

TEST_F(OpponentControlTest, WanderMovesTheAimPointSmoothlyAcrossTheRoad) {
  Rig rig = MakeRig(Stand::Bike, [](Rig& r) {
    r.driver->maxWanderDistance = 3;
    r.driver->wanderRate = 0.25f;
  });
  float lowest = 10, highest = -10, previous = 0;
  for (int step = 0; step < 2000; ++step) {
    Steps(1);
    Vector3 aim = rig.driver->offsetTargetPos;
    ASSERT_FLOAT_EQ(aim.z, 20) << "the offset runs along the target's right axis only";
    ASSERT_LE(std::abs(aim.x), 3.0001f);
    // Skipped on the first pass, where previous is still the starting 0 and not an earlier aim
    // point.
    if (step > 0) {
      ASSERT_LT(std::abs(aim.x - previous), 0.1f) << "no jumps from step to step";
    }
    previous = aim.x;
    lowest = std::min(lowest, aim.x);
    highest = std::max(highest, aim.x);
  }
  EXPECT_GT(highest - lowest, 1.5f) << "the aim point does wander";
}

// Each case runs two further steps: the first fills the sensor flags and the avoidance, the second
// shows their effect on the steering. A hit sets its flag whatever it belongs to, but avoidance
// steering and overtaking need a racer.
TEST_F(OpponentControlTest, SensorsFlagWhatTheySeeAndSteerAwayFromRacersOnly) {
  struct Other {
    Vector3 position;
    bool racer;
    const char* layer;
  };
  struct Case {
    const char* name;
    std::vector<Other> others;
    bool front, left, right;
    float avoidance;
  };
  const float d = 0.05f;  // 0.5 × the default avoidanceSensitivity
  // Boxes are 1 wide, so a neighbour at 2 has its near face at 1.5, within the side ray, and one
  // at 4 has it at 3.5, out of reach. The diagonal positions 3 and 5.196 lie 6 units away at 30
  // degrees from the heading. The outer ray's obstacle spans 1 to 2 sideways, so the centre ray
  // passes it.
  const std::vector<Case> cases = {
      {"nothing around, the own body is not seen", {}, false, false, false, 0},
      {"racer close on the right", {{{2, 0, 0}, true, "Default"}}, false, false, true, -d},
      {"racer close on the left", {{{-2, 0, 0}, true, "Default"}}, false, true, false, d},
      {"racer diagonally ahead right", {{{3, 0, 5.196f}, true, "Default"}}, false, false, true, -d},
      {"racer diagonally ahead left", {{{-3, 0, 5.196f}, true, "Default"}}, false, true, false, d},
      {"racer beyond the side ray", {{{4, 0, 0}, true, "Default"}}, false, false, false, 0},
      {"racer behind", {{{0, 0, -4}, true, "Default"}}, false, false, false, 0},
      {"a wall on the right is no racer", {{{2, 0, 0}, false, "Default"}}, false, false, true, 0},
      {"a racer on IgnoreCollision is no racer",
       {{{2, 0, 0}, true, "IgnoreCollision"}},
       false,
       false,
       true,
       0},
      {"racers on both sides: the last ray (side left) wins",
       {{{2, 0, 0}, true, "Default"}, {{-2, 0, 0}, true, "Default"}},
       false,
       true,
       true,
       d},
      {"racer ahead", {{{0, 0, 10}, true, "Default"}}, true, false, false, 0},
      {"obstacle ahead in the outer right ray",
       {{{1.5f, 0, 12}, false, "Default"}},
       true,
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    for (const Other& o : c.others) MakeOther(o.position, o.racer, o.layer);
    Rig rig = MakeRig();
    Steps(1);
    EXPECT_EQ(rig.driver->somethingFront, c.front);
    EXPECT_EQ(rig.driver->somethingLeft, c.left);
    EXPECT_EQ(rig.driver->somethingRight, c.right);
    EXPECT_FLOAT_EQ(rig.driver->avoidanceSteer, c.avoidance);
    // Looking at the first entry needs a non-empty list. The front flag is tested first, and the
    // cases that set it all have an obstacle.
    bool racerAhead = c.front && c.others[0].racer;
    EXPECT_EQ(rig.driver->aiState == AiState::Overtaking, racerAhead)
        << "only a racer in the centre ray is overtaken";
    // The next physics tick adds the avoidance twice to the (straight-ahead) steering; an
    // overtake aims 1.5 to the left of the target 20 ahead instead.
    Steps(1);
    // The aim point 1.5 to the left at a distance of 20 lies about 4.29 degrees to the left, which
    // makes a steering of about -0.043.
    float steer = racerAhead ? std::atan2(-1.5f, 20.0f) * Mathf::Rad2Deg * 0.01f : 0;
    // With a racer on the right the avoidance is -0.05, so the steering reads -0.1, away from it.
    EXPECT_NEAR(rig.vehicle->steerInput, steer + 2 * c.avoidance, 1e-5f);
  }
}

TEST_F(OpponentControlTest, SensorRaysStartAtTheSensorHeight) {
  // A low obstacle ahead is seen from the body origin and missed from 2 units up.
  for (float height : {0.0f, 2.0f}) {
    SCOPED_TRACE(height);
    Runtime::Get().Reset();
    // The box reaches 0.5 above the origin, so a ray at height 0 hits it and one at height 2
    // passes 1.5 over it.
    MakeOther({0, 0, 8}, false, "Default", {3, 1, 1});
    Rig rig = MakeRig(Stand::Bike, [&](Rig& r) { r.driver->sensorHeight = height; });
    Steps(1);
    EXPECT_EQ(rig.driver->somethingFront, height == 0);
  }
}

TEST_F(OpponentControlTest, ReversingDrivesOnFullBrakeWithMirroredSteering) {
  Rig rig = MakeRig();
  rig.target->SetPosition({10, 0, 10});  // 45 degrees right: steering 0.45
  // Set directly and not through the Reverse routine, so no timer is running that could end it.
  rig.driver->reverse = true;
  Steps(1);
  EXPECT_FLOAT_EQ(rig.vehicle->motorInput, 0);
  EXPECT_FLOAT_EQ(rig.vehicle->brakeInput, 1);
  EXPECT_NEAR(rig.vehicle->steerInput, -0.45f, 1e-4f);
}

TEST_F(OpponentControlTest, TheCarGetsTheSameInputsAndAReleasedHandbrake) {
  Rig rig = MakeRig(Stand::Car);
  // The cast holds because the Car stand creates exactly this type; on the Bike stand it would be
  // invalid.
  auto* car = static_cast<Car_Controller*>(rig.vehicle);
  // Starts pulled, so that a 0 afterwards shows that the driver writes the handbrake itself.
  car->handbrakeInput = 1;
  rig.target->SetPosition({-10, 0, 10});
  Steps(1);
  EXPECT_FLOAT_EQ(car->motorInput, 1);
  EXPECT_FLOAT_EQ(car->brakeInput, 0);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0);
  EXPECT_NEAR(car->steerInput, -0.45f, 1e-4f);
}

TEST_F(OpponentControlTest,
       ThePackageCarIsSwitchedToExternalControlAndDrivenOnlyWhileControllable) {
  Rig rig = MakeRig(Stand::Package);
  CarPhysicsController* car = rig.package;
  EXPECT_TRUE(car->externalControl) << "it takes its inputs from the driver";
  rig.target->SetPosition({10, 0, 10});
  car->handbrakeInput = 1;
  // Without control the driver must write none of the inputs. The handbrake at 1 shows it, because
  // a driven car would have it released to 0.
  car->canControl = false;
  Steps(2);
  EXPECT_FLOAT_EQ(car->throttleInput, 0) << "a held car is left alone";
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1);

  car->canControl = true;
  Steps(1);
  EXPECT_FLOAT_EQ(rig.driver->topSpeed, car->maxSpeed);
  EXPECT_FLOAT_EQ(car->throttleInput, 1);
  EXPECT_FLOAT_EQ(car->brakeInput, 0);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0);
  EXPECT_NEAR(car->steerInput, 0.45f, 1e-4f);
}

TEST_F(OpponentControlTest, ABrakeZoneHoldsTheTopSpeedUntilLeftAndKeepsItsSpeedForKnockouts) {
  Rig rig = MakeRig();
  // The zone reaches from -5 to 5 along the road, so the opponent stands in it from the start; a
  // few steps let the physics report the contact.
  SceneObject* zone = MakeTrigger("Zone", {0, 0, 0}, 10)->gameObject();
  zone->AddComponent<Brakezone>()->targetSpeed = 40;
  Steps(3);
  EXPECT_TRUE(rig.driver->brakezone);
  EXPECT_FLOAT_EQ(rig.driver->brakeSpeed, 40);
  EXPECT_FLOAT_EQ(rig.driver->topSpeed, 40);
  EXPECT_NEAR(rig.driver->requiredSpeed, 40, 1e-4f);

  rig.root->transform()->SetPosition({0, 0, 50});
  // Moved along with the opponent to stay 20 ahead. Left behind, it would turn the steering right
  // round.
  rig.target->SetPosition({0, 0, 70});
  Steps(3);
  EXPECT_FALSE(rig.driver->brakezone);
  EXPECT_FLOAT_EQ(rig.driver->brakeSpeed, 40) << "the last zone's speed stays";
  EXPECT_FLOAT_EQ(rig.driver->topSpeed, 100);

  rig.stats->knockedOut = true;
  Steps(1);
  // The speed of the last zone, 40, has replaced the 50 a knocked out driver rides at when it has
  // met no zone.
  EXPECT_FLOAT_EQ(rig.driver->topSpeed, 40);
}

TEST_F(OpponentControlTest, AnOrdinaryTriggerLeavesTheBrakeZoneFlagAlone) {
  Rig rig = MakeRig();
  MakeTrigger("Zone", {0, 0, 0}, 10)->gameObject()->AddComponent<Brakezone>()->targetSpeed = 40;
  MakeTrigger("Marker", {0, 0, 0}, 4);
  Steps(3);
  // The body now spans 2.5 to 4.5. The marker ends at 2 and the zone at 5, so the driver gets an
  // exit from the marker alone, and that exit must not clear the flag.
  rig.root->transform()->SetPosition({0, 0, 3.5f});  // out of the marker, still in the zone
  Steps(3);
  EXPECT_TRUE(rig.driver->brakezone);
}

TEST_F(OpponentControlTest, ANitroTriggerFiresTheBikeForFiveSecondsByChance) {
  for (float probability : {1.0f, 0.0f}) {
    SCOPED_TRACE(probability);
    Runtime::Get().Reset();
    Rig rig = MakeRig(Stand::Bike, [&](Rig& r) { r.driver->nitroProbability = probability; });
    MakeTrigger("Nitro", {0, 0, 0}, 6)->gameObject()->tag = "NitroTrigger";
    Steps(2);
    EXPECT_EQ(rig.vehicle->usingNitro, probability == 1);
    // Together with the two steps above this makes 4.84 s, just short of the five seconds; the 0.4
    // s that follow take it to 5.24 s, past the end.
    RunSeconds(4.8f, kStep);
    EXPECT_EQ(rig.vehicle->usingNitro, probability == 1);
    RunSeconds(0.4f, kStep);
    EXPECT_FALSE(rig.vehicle->usingNitro);
  }
}

TEST_F(OpponentControlTest, NitroTriggersFireAtAboutTheirProbability) {
  Rig rig = MakeRig(Stand::Bike, [](Rig& r) { r.driver->nitroProbability = 0.25f; });
  // Both triggers stand far from the opponent, so physics reports no contact with them, and the
  // callbacks come from the loop alone.
  BoxCollider* trigger = MakeTrigger("Nitro", {0, 0, 100}, 2);
  trigger->gameObject()->tag = "NitroTrigger";
  BoxCollider* plain = MakeTrigger("Plain", {0, 0, 200}, 2);
  int fired = 0;
  for (int pass = 0; pass < 400; ++pass) {
    rig.driver->OnTriggerEnter(plain);
    EXPECT_FALSE(rig.vehicle->usingNitro) << "only triggers tagged NitroTrigger count";
    rig.driver->OnTriggerEnter(trigger);
    if (rig.vehicle->usingNitro) ++fired;
    // Cleared by hand, because a nitro request that is still on makes the driver ignore the next
    // one. No frame passes inside the loop, so the five seconds would not run out by themselves.
    rig.vehicle->usingNitro = false;
  }
  // At 0.25 about 100 of 400 passes should fire, with a standard deviation of about 8.7, so the
  // limits lie roughly 3.5 deviations to either side.
  EXPECT_GT(fired, 70);
  EXPECT_LT(fired, 130);
}

TEST_F(OpponentControlTest, NitroIsIgnoredWhileRequestedAndRefusedWhenDisabledOrKnockedOut) {
  struct Case {
    const char* name;
    bool alreadyRequested, disabled, knockedOut;
  };
  for (const Case& c :
       {Case{"already requested", true, false, false}, Case{"driver disabled", false, true, false},
        Case{"knocked out", false, false, true}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    Rig rig = MakeRig();
    rig.vehicle->usingNitro = c.alreadyRequested;
    rig.stats->knockedOut = c.knockedOut;
    if (c.disabled) rig.driver->SetEnabled(false);
    rig.driver->StartRoutine(rig.driver->UseNitro(5));
    // Checked without a step in between: StartRoutine runs the routine up to its first wait, so an
    // accepted request would already show here.
    EXPECT_EQ(rig.vehicle->usingNitro, c.alreadyRequested);
    // Longer than the 5 s requested, so a routine that had started would have reached its end and
    // cleared the flag.
    RunSeconds(6, kStep);
    EXPECT_EQ(rig.vehicle->usingNitro, c.alreadyRequested)
        << "the driver never clears a request it did not make";
  }
}

TEST_F(OpponentControlTest, TheCarFiresNitroOnlyWithAFreeRoadAhead) {
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    Runtime::Get().Reset();
    if (blocked) MakeOther({0, 0, 10}, false);
    Rig rig = MakeRig(Stand::Car);
    // Lets the sensors look at the road first; the nitro routine decides by the front flag they
    // leave behind.
    Steps(1);
    ASSERT_EQ(rig.driver->somethingFront, blocked);
    rig.driver->StartRoutine(rig.driver->UseNitro(5));
    EXPECT_EQ(rig.vehicle->usingNitro, !blocked);
    RunSeconds(5.2f, kStep);
    EXPECT_FALSE(rig.vehicle->usingNitro);
  }
}

// The pass goes to the side away from the racer: one at 0.3 to the right gives an offset of -1.5,
// one at 0.3 to the left gives 1.5, and one dead ahead is passed on the left. At 0.3 the box still
// covers the centre line, so the centre ray hits it.
TEST_F(OpponentControlTest, ARacerAheadIsOvertakedOnTheOtherSide) {
  struct Case {
    float x;  ///< sideways place of the racer ahead
    float offset;
  };
  for (const Case& c : {Case{0, -1.5f}, Case{0.3f, -1.5f}, Case{-0.3f, 1.5f}}) {
    SCOPED_TRACE(c.x);
    Runtime::Get().Reset();
    SceneObject* other = MakeOther({c.x, 0, 10}, true);
    Rig rig = MakeRig(Stand::Bike, [](Rig& r) { r.driver->maxWanderDistance = 3; });
    Steps(2);
    EXPECT_EQ(rig.driver->aiState, AiState::Overtaking);
    EXPECT_TRUE(rig.driver->overtakeNow);
    // Compared by root, because the rays hit the collider on the child object and not the racer's
    // root.
    EXPECT_EQ(rig.driver->overtakeTarget->root(), other->transform());
    EXPECT_FLOAT_EQ(rig.driver->avoidOffset, c.offset);
    Steps(1);
    EXPECT_NEAR(rig.driver->offsetTargetPos.x, c.offset, 1e-4f)
        << "the overtake offset replaces the wander";
  }
}

// The racer is moved once the overtake is running. The cases bracket the limits: 4 behind keeps it
// going until the time limit and 6 behind ends it at once, as do a lead of 25 and a racer that has
// been destroyed.
TEST_F(OpponentControlTest, AnOvertakeEndsOnTimeOrWhenTheOtherRacerFallsBehindOrGetsAway) {
  struct Case {
    const char* name;
    Vector3 movedTo;  ///< where the racer goes once the overtake runs
    float endsAfter;  ///< seconds; 0: still running after 3 s
  };
  for (const Case& c :
       {Case{"beside and ahead: runs to the time limit", {3, 0, 10}, 2},
        Case{"far ahead", {0, 0, 25}, 0.02f}, Case{"more than 5 behind", {0, 0, -6}, 0.02f},
        Case{"just behind", {0, 0, -4}, 2}, Case{"gone", {}, 0.02f}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    SceneObject* other = MakeOther({0, 0, 10}, true);
    Rig rig = MakeRig(Stand::Bike, [](Rig& r) { r.driver->maxOvertakeTime = 2; });
    Steps(1);
    ASSERT_EQ(rig.driver->aiState, AiState::Overtaking);
    if (std::string(c.name) == "gone") {
      Object::Destroy(other);
    } else {
      other->transform()->SetPosition(c.movedTo);
    }
    Steps(1);
    float elapsed = 0;
    // The 3 s limit ends the loop even when an overtake fails to stop, so that the checks below
    // fail instead of the loop hanging.
    while (rig.driver->overtakeNow && elapsed < 3) {
      Steps(1);
      elapsed += kStep;
    }
    // The tolerance of 0.05 s allows for the couple of steps that pass before and after the
    // routine notices the change.
    EXPECT_NEAR(elapsed, c.endsAfter, 0.05f);
    EXPECT_FALSE(rig.driver->overtakeNow);
    EXPECT_EQ(rig.driver->aiState, AiState::FollowingPath);
    EXPECT_FLOAT_EQ(rig.driver->overtakeCounter, 0);
  }
}

// The overtake that ends because the other racer fell behind or got away must end like a timed
// out one: routine stopped and flag cleared, so the next racer ahead starts exactly one new
// overtake whose clock runs at frame speed.
TEST_F(OpponentControlTest, OnlyOneOvertakeRunsAtATime) {
  SceneObject* other = MakeOther({0, 0, 10}, true);
  // A limit of 5 s keeps the timeout out of the 1 s measured at the end.
  Rig rig = MakeRig(Stand::Bike, [](Rig& r) { r.driver->maxOvertakeTime = 5; });
  Steps(1);
  ASSERT_EQ(rig.driver->aiState, AiState::Overtaking);

  other->transform()->SetPosition({0, 0, 30});  // got away
  Steps(2);
  EXPECT_FALSE(rig.driver->overtakeNow);
  EXPECT_EQ(rig.driver->aiState, AiState::FollowingPath);

  other->transform()->SetPosition({0, 0, 10});  // caught up with it again
  Steps(1);
  ASSERT_EQ(rig.driver->aiState, AiState::Overtaking);
  float start = rig.driver->overtakeCounter;
  // Starting more overtakes by hand while one runs adds nothing.
  rig.driver->StartRoutine(rig.driver->AttemptOvertake());
  rig.driver->StartRoutine(rig.driver->AttemptOvertake());
  Steps(50);
  // 50 steps advance the clock by 1 s. If the two extra routines also advanced the shared counter,
  // it would gain about 3 s.
  EXPECT_NEAR(rig.driver->overtakeCounter - start, 50 * kStep, 1e-3f);
  EXPECT_EQ(rig.driver->aiState, AiState::Overtaking);
}

// Routines die with their object when it is deactivated; the flags they own must not outlive
// them, or the vehicle would reverse or hold its overtaking line for ever once back.
TEST_F(OpponentControlTest, DeactivatingMidManoeuvreLeavesNoStaleOvertakeOrReverse) {
  SceneObject* other = MakeOther({0, 0, 10}, true);
  Rig rig = MakeRig();
  Steps(1);
  rig.driver->StartRoutine(rig.driver->Reverse());
  ASSERT_EQ(rig.driver->aiState, AiState::Overtaking);
  // True without a step in between, because the routine sets the flag before its first wait.
  ASSERT_TRUE(rig.driver->reverse);
  rig.root->SetActive(false);
  // Removed while the opponent is inactive, so the sensors find nothing on its return. Otherwise a
  // new overtake could start and look like a stale one.
  Object::Destroy(other);
  Steps(1);
  rig.root->SetActive(true);
  EXPECT_FALSE(rig.driver->overtakeNow);
  EXPECT_EQ(rig.driver->aiState, AiState::FollowingPath);
  EXPECT_FALSE(rig.driver->reverse);
  EXPECT_FLOAT_EQ(rig.driver->reverseTimer, 0);
  Steps(1);
  // A reverse flag left over would show here as full brake and no throttle.
  EXPECT_FLOAT_EQ(rig.vehicle->brakeInput, 0);
  EXPECT_FLOAT_EQ(rig.vehicle->motorInput, 1);

  // Switching the driver off and on (the race handing the vehicle over) keeps running routines.
  rig.driver->StartRoutine(rig.driver->Reverse());
  rig.driver->SetEnabled(false);
  rig.driver->SetEnabled(true);
  Steps(10);
  EXPECT_TRUE(rig.driver->reverse);
  // The first pass runs inside StartRoutine and the ten frames add ten more, so the timer has 11
  // steps, 0.22 s. A routine restarted or stopped by the disabling would give less.
  EXPECT_NEAR(rig.driver->reverseTimer, 11 * kStep, 1e-4f);
}

// The sensors look over the other racer, so the contact itself has to start the overtake, and
// which side it came from decides whether it does.
TEST_F(OpponentControlTest, AFrontalCollisionWithARacerStartsAnOvertakeAndOneFromBehindDoesNot) {
  struct Case {
    const char* name;
    float otherZ, velocityZ;
    bool overtakes;
  };
  for (const Case& c : {Case{"running into a racer ahead", 3, 8, true},
                        Case{"backing into a racer behind", -3, -8, false}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    MakeOther({0, 0, c.otherZ}, true);
    // Sensors lifted over the other racer, so only the collision can start an overtake.
    Rig rig = MakeRig(Stand::Bike, [](Rig& r) { r.driver->sensorHeight = 5; });
    rig.body->SetVelocity({0, 0, c.velocityZ});
    // The gap between the two boxes is 1 unit, which 8 units per second cover in 7 steps. Without
    // a contact the opponent would be 4.8 units away after 30 steps, so a position under 1.5 shows
    // that it was stopped.
    Steps(30);
    EXPECT_LT(std::abs(rig.root->transform()->position().z), 1.5f) << "the bodies did meet";
    EXPECT_EQ(rig.driver->aiState == AiState::Overtaking, c.overtakes);
  }
}

TEST_F(OpponentControlTest, WithoutStatisticsThePhysicsTickDoesNothing) {
  Rig rig = MakeRig();
  Object::Destroy(rig.stats);
  // Gives the destruction a frame to take effect before the marker value is written.
  Steps(1);
  // A marker no driver would leave in place: from a standstill with a clear road, a working tick
  // would write full throttle.
  rig.vehicle->motorInput = 0.25f;
  Steps(3);
  EXPECT_FLOAT_EQ(rig.vehicle->motorInput, 0.25f);
}

}  // namespace
}  // namespace apex
