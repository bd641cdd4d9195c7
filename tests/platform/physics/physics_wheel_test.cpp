// The ray-cast wheel: its friction curve and model functions, and vehicles of box bodies on
// four (or two) wheels driving, braking, steering and parking on flat and sloped ground.
#include "platform/physics/physics_wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/mathf.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

constexpr float kDt = 0.02f;  // 50 Hz: one fixed step per frame

TEST(WheelFrictionCurve, CheckValuesOfTheDefaultCurves) {
  WheelFrictionCurve forward{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sideways{0.2f, 1, 0.5f, 0.75f, 1};
  struct Case {
    const WheelFrictionCurve* curve;
    float slip, value;
  };
  for (auto [curve, slip, value] : {Case{&forward, 0.1f, 0.297f},
                                    {&forward, 0.3f, 0.891f},
                                    {&forward, 0.4f, 1},
                                    {&forward, 0.6f, 0.75f},
                                    {&forward, 0.8f, 0.5f},
                                    {&forward, 5, 0.5f},
                                    {&forward, -0.3f, -0.891f},
                                    {&forward, 0, 0},
                                    {&sideways, 0.1f, 0.625f},
                                    {&sideways, 0.2f, 1},
                                    {&sideways, 0.5f, 0.75f},
                                    {&sideways, 3, 0.75f},
                                    {&sideways, -0.1f, -0.625f}})
    EXPECT_NEAR(curve->Evaluate(slip), value, 5e-4f) << slip;
}

TEST(WheelFrictionCurve, StiffnessScalesAndOddCurvesStayFinite) {
  WheelFrictionCurve curve{0.4f, 1, 0.8f, 0.5f, 2};
  EXPECT_NEAR(curve.Evaluate(0.3f), 2 * 0.890625f, 1e-5f);
  curve.stiffness = 0;
  EXPECT_EQ(curve.Evaluate(0.3f), 0);
  EXPECT_EQ(WheelFrictionCurve{}.Evaluate(std::nanf("")), 0);
  // Zero or reversed slips must not divide by zero: the curve is then flat at its asymptote.
  for (WheelFrictionCurve odd :
       {WheelFrictionCurve{0, 1, 0, 0.5f, 1}, WheelFrictionCurve{0.5f, 1, 0.2f, 0.6f, 1}})
    for (float slip : {0.0f, 0.1f, 0.5f, 1.0f}) EXPECT_TRUE(std::isfinite(odd.Evaluate(slip)));
  EXPECT_NEAR((WheelFrictionCurve{0, 1, 0, 0.5f, 1}.Evaluate(0.1f)), 0.5f, 1e-6f);
}

TEST(WheelModel, SpinUnderMotorBrakeAndDamping) {
  struct Case {
    float omega, motor, brake, damping;
    float expected;
    bool locked;
  };
  const float inertia = 2, dt = 0.1f;                   // dt / I = 0.05
  for (auto c : {Case{0, 100, 0, 0, 5, false},          // motor spins the wheel up
                 Case{10, 0, 0, 20, 10.0f / 2, false},  // damping divides by 1 + gamma dt / I
                 Case{10, 0, 100, 0, 5, false},         // brake slows, does not lock yet
                 Case{10, 0, 400, 0, 0, true},          // brake would reverse it: locked
                 Case{-10, 0, 400, 0, 0, true},         // same backwards
                 Case{0, 0, 1, 0, 0, true},             // a braked wheel at rest stays put
                 Case{0, 100, 40, 0, 3, false},         // motor beats a weaker brake
                 Case{0, 100, 300, 0, 0, true}}) {      // a stronger brake holds the motor
    PhysicsWheel::SpinResult r =
        PhysicsWheel::IntegrateSpin(c.omega, c.motor, c.brake, inertia, c.damping, dt);
    EXPECT_NEAR(r.omega, c.expected, 1e-5f) << c.omega << " " << c.motor << " " << c.brake;
    EXPECT_EQ(r.locked, c.locked) << c.omega << " " << c.motor << " " << c.brake;
  }
}

TEST(WheelModel, Slips) {
  struct Case {
    float surface, vx;
    bool torque;
    float slip;
  };
  for (auto c : {Case{0, 20, true, -20 / 20.1f},  // locked wheel at speed: about -1
                 Case{0, -20, true, 20 / 20.1f},  // locked while rolling backwards
                 Case{12, 10, true, 2 / 12.1f},   // driven wheel spinning a little faster
                 Case{12, 10, false, 2 / 12.0f},  // free rolling divides by max(4, speeds)
                 Case{1, 0.5f, false, 0.5f / 4},  // ... which keeps slips small near rest
                 Case{10, 10, true, 0},           // pure rolling
                 Case{4e-6f, 0, false, 0}})       // below 1e-5 counts as none
    EXPECT_NEAR(PhysicsWheel::ForwardSlip(c.surface, c.vx, c.torque), c.slip, 1e-6f)
        << c.surface << " " << c.vx;
  EXPECT_NEAR(PhysicsWheel::SidewaysSlip(10, 2), std::atan(2.0f / 11), 1e-6f);
  EXPECT_NEAR(PhysicsWheel::SidewaysSlip(-10, -2), -std::atan(2.0f / 11), 1e-6f);
  EXPECT_NEAR(PhysicsWheel::SidewaysSlip(0, 1), Mathf::PI / 4, 1e-6f);
  EXPECT_EQ(PhysicsWheel::SidewaysSlip(3, 1e-6f), 0);
}

TEST(WheelModel, ForcesCannotReverseTheSlipWithinAStep) {
  // Slip 0.5 m/s on 100 kg over 0.02 s: at most 2500 N, either sign.
  EXPECT_FLOAT_EQ(PhysicsWheel::LimitSlipForce(4000, 0.5f, 0.01f, 0.02f), 2500);
  EXPECT_FLOAT_EQ(PhysicsWheel::LimitSlipForce(-4000, 0.5f, 0.01f, 0.02f), -2500);
  EXPECT_FLOAT_EQ(PhysicsWheel::LimitSlipForce(1000, -0.5f, 0.01f, 0.02f), 1000);
  EXPECT_EQ(PhysicsWheel::LimitSlipForce(1000, 0, 0.01f, 0.02f), 0);
}

TEST(WheelModel, SuspensionForce) {
  struct Case {
    const char* name;
    float sprungMass, spring, compression, damper, speed, force;
  };
  for (auto c : {
           // At the target position the preload alone carries the sprung mass.
           Case{"preload", 250, 35000, 0, 4500, 0, 2452.5f},
           Case{"preload, stiffer spring", 250, 90000, 0, 4500, 0, 2452.5f},
           Case{"compressed", 250, 35000, 0.01f, 0, 0, 2802.5f},
           Case{"the spring never pulls", 250, 35000, -0.2f, 0, 0, 0},
           Case{"the damper may pull", 250, 35000, -0.2f, 1000, -1, -1000},
           Case{"damper speed clamped to 3 m/s", 250, 0, 0, 1000, 20, 2452.5f + 3000},
           // 4500 N*s/m on 50 kg at 50 Hz would reverse the strut: capped at m*v/dt.
           Case{"damper capped on a light share", 50, 0, 0, 4500, 1, 490.5f + 2500},
       })
    EXPECT_FLOAT_EQ(PhysicsWheel::SuspensionForce(c.sprungMass, 9.81f, c.spring, c.compression,
                                                  c.damper, c.speed, 0.02f),
                    c.force)
        << c.name;
}

TEST(WheelModel, SprungMassSplit) {
  struct Case {
    const char* name;
    std::vector<Vector2> positions;  ///< about the centre of mass
    std::vector<float> shares;
    bool balanced;  ///< the shares' mass centre lies on the centre of mass
  };
  const std::vector<Case> cases = {
      {"one wheel", {{0, 0.3f}}, {1000}, false},
      {"four around the centre",
       {{-1, 1.5f}, {1, 1.5f}, {-1, -1.5f}, {1, -1.5f}},
       {250, 250, 250, 250},
       true},
      // Centre of mass 0.5 m ahead of the middle of a 3 m wheelbase: the front takes 2/3.
      {"four, front heavy",
       {{-1, 1}, {1, 1}, {-1, -2}, {1, -2}},
       {1000.0f / 3, 1000.0f / 3, 500.0f / 3, 500.0f / 3},
       true},
      {"bike", {{0, 0.5f}, {0, -1.5f}}, {750, 250}, true},
      {"bike, centre outside the wheelbase", {{0, -0.5f}, {0, -2}}, {1000, 0}, false},
      {"three wheels", {{0, 1}, {-1, -1}, {1, -1}}, {500, 250, 250}, true},
      {"all at one point", {{0, 0}, {0, 0}}, {500, 500}, true},
  };
  for (const Case& c : cases) {
    std::vector<float> out(c.positions.size());
    PhysicsWheel::SplitSprungMass(c.positions, 1000, out);
    float sum = 0;
    Vector2 moment;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i], c.shares[i], 0.01f) << c.name << " wheel " << i;
      EXPECT_GE(out[i], 0) << c.name;
      sum += out[i];
      moment += c.positions[i] * out[i];
    }
    EXPECT_NEAR(sum, 1000, 0.01f) << c.name;
    if (c.balanced) {
      EXPECT_NEAR(moment.x, 0, 0.05f) << c.name;
      EXPECT_NEAR(moment.y, 0, 0.05f) << c.name;
    }
  }
}

// Loading needs neither refs nor assets here.
class NoRefsContext : public LoadContext {
 public:
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& path) override {
    return Error{path + ": no assets"};
  }
};

TEST(PhysicsWheelContent, NestedSettingsOverrideSingleValues) {
  PhysicsWheel wheel;
  NoRefsContext ctx;
  Json j = Json::parse(R"({"radius": 0.33, "suspensionSpring": {"spring": 60000},
                           "sidewaysFriction": {"stiffness": 1.5}, "steerAngle": -12})");
  ASSERT_TRUE(PhysicsWheel::StaticType().record.Load(&wheel, j, ctx, "/wheel"));
  EXPECT_FLOAT_EQ(wheel.radius, 0.33f);
  EXPECT_FLOAT_EQ(wheel.suspensionSpring.spring, 60000);
  EXPECT_FLOAT_EQ(wheel.suspensionSpring.damper, 4500);
  EXPECT_FLOAT_EQ(wheel.suspensionSpring.targetPosition, 0.5f);
  EXPECT_FLOAT_EQ(wheel.sidewaysFriction.stiffness, 1.5f);
  EXPECT_FLOAT_EQ(wheel.sidewaysFriction.extremumSlip, 0.2f);
  EXPECT_FLOAT_EQ(wheel.forwardFriction.asymptoteValue, 0.5f);
  EXPECT_FLOAT_EQ(wheel.steerAngle, -12);
  Status bad = PhysicsWheel::StaticType().record.Load(
      &wheel, Json::parse(R"({"suspensionSpring": {"stiffnes": 1}})"), ctx, "/wheel");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "/wheel/suspensionSpring/stiffnes: unknown field");
}

// A flat (or sloped) static ground and box bodies on wheels, stepped at 50 Hz.
class WheelScenario : public testing::RuntimeTest {
 protected:
  struct Setup {
    float bodyMass = 1000;
    int wheels = 4;  ///< 4: corners of the box; 2: a bike, in line, roll frozen
    float halfTrack = 0.8f, halfBase = 1.4f;
    float radius = 0.4f, wheelMass = 20, spring = 35000, damper = 4500;
    float slopeDegrees = 0;
    float dropHeight = 0.05f;  ///< above the rest height at the start
  };
  struct Vehicle {
    Rigidbody* body = nullptr;
    std::vector<PhysicsWheel*> wheels;  ///< FL, FR, RL, RR (bike: front, rear)
    Quaternion ground;                  ///< the ground's tilt
  };
  static constexpr float kBodyHalfHeight = 0.25f;

  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
    Time::fixedDeltaTime = kDt;
  }
  void Steps(int n) { StepFrames(n, kDt); }

  /// Static ground whose top face passes through the origin, tilted about x.
  void MakeGround(float slopeDegrees) {
    SceneObject* ground = SceneObject::Create("Ground");
    ground->transform()->SetRotation(Quaternion::Euler(slopeDegrees, 0, 0));
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = {400, 2, 400};
    box->center = {0, -1, 0};
  }

  /// Body origin height above the ground when every strut sits at its target position.
  static float RestHeight(const Setup& s) { return kBodyHalfHeight + (1 - 0.5f) * 0.3f + s.radius; }

  Vehicle MakeVehicle(const Setup& s) {
    MakeGround(s.slopeDegrees);
    Vehicle v;
    v.ground = Quaternion::Euler(s.slopeDegrees, 0, 0);
    SceneObject* root = SceneObject::Create("Vehicle", false);
    root->transform()->SetPositionAndRotation(
        v.ground * Vector3(0, RestHeight(s) + s.dropHeight, 0), v.ground);
    auto* box = root->AddComponent<BoxCollider>();
    box->size = {2 * s.halfTrack, 2 * kBodyHalfHeight, 2 * s.halfBase + 0.6f};
    v.body = root->AddComponent<Rigidbody>();
    v.body->mass = s.bodyMass;
    if (s.wheels == 2) {
      box->size.x = 0.4f;
      v.body->constraints = RigidbodyConstraints::FreezeRotationZ;
    }
    std::vector<Vector3> mounts;
    if (s.wheels == 2) {
      mounts = {{0, -kBodyHalfHeight, s.halfBase}, {0, -kBodyHalfHeight, -s.halfBase}};
    } else {
      for (float z : {s.halfBase, -s.halfBase})
        for (float x : {-s.halfTrack, s.halfTrack}) mounts.push_back({x, -kBodyHalfHeight, z});
    }
    for (const Vector3& mount : mounts) {
      SceneObject* w = SceneObject::Create("Wheel");
      w->transform()->SetParent(root->transform(), false);
      w->transform()->SetLocalPosition(mount);
      auto* wheel = w->AddComponent<PhysicsWheel>();
      wheel->radius = s.radius;
      wheel->mass = s.wheelMass;
      wheel->suspensionSpring.spring = s.spring;
      wheel->suspensionSpring.damper = s.damper;
      v.wheels.push_back(wheel);
    }
    root->SetActive(true);
    return v;
  }

  static void SetAll(Vehicle& v, float PhysicsWheel::*field, float value) {
    for (PhysicsWheel* w : v.wheels) w->*field = value;
  }
  static float Speed(const Vehicle& v) { return v.body->velocity().magnitude(); }
  /// Compression of each strut from its target position, m (positive compressed).
  static float MaxCompressionError(const Vehicle& v) {
    float worst = 0;
    for (PhysicsWheel* w : v.wheels) {
      Vector3 pos;
      Quaternion rot;
      w->GetWorldPose(pos, rot);
      Vector3 mount = w->transform()->TransformPoint(w->center);
      float travel = Vector3::Dot(mount - pos, w->transform()->up());
      worst = std::max(worst, std::fabs(travel - 0.15f));
    }
    return worst;
  }
};

TEST_F(WheelScenario, SettlesAtTargetPositionAndStaysStill) {
  Setup s;
  Vehicle v = MakeVehicle(s);
  Steps(150);
  for (PhysicsWheel* w : v.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(w->sprungMass(), 250, 0.5f);
    EXPECT_NEAR(hit.force, 250 * 9.81f, 25);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_NE(hit.collider, nullptr);
  }
  EXPECT_LT(MaxCompressionError(v), 0.003f);
  Vector3 settled = v.body->position();
  Steps(100);
  EXPECT_LT(Vector3::Distance(v.body->position(), settled), 0.002f);
  EXPECT_NEAR(v.body->position().y, RestHeight(s), 0.005f);
  EXPECT_NEAR(v.body->position().x, 0, 1e-4f);
  EXPECT_NEAR(v.body->position().z, 0, 1e-3f);
}

TEST_F(WheelScenario, MotorDrivesStraightAndBrakeStops) {
  Vehicle v = MakeVehicle({});
  Steps(50);
  SetAll(v, &PhysicsWheel::motorTorque, 400);
  Steps(150);
  Vector3 vel = v.body->velocity();
  EXPECT_GT(vel.z, 10);
  EXPECT_NEAR(v.body->position().x, 0, 0.01f);
  EXPECT_NEAR(vel.x, 0, 0.01f);
  EXPECT_LT(Quaternion::Angle(v.body->rotation(), Quaternion::identity()), 2.0f);
  for (PhysicsWheel* w : v.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0);
    EXPECT_NEAR(hit.sidewaysSlip, 0, 1e-3f);
    EXPECT_GT(w->rpm(), 0);
  }

  // A brake strong enough to lock the wheels: they slide with slip near -1 and do not turn.
  SetAll(v, &PhysicsWheel::motorTorque, 0);
  SetAll(v, &PhysicsWheel::brakeTorque, 3000);
  Steps(10);
  for (PhysicsWheel* w : v.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.forwardSlip, -1, 0.02f);
    EXPECT_EQ(w->rpm(), 0);
  }
  Steps(200);
  EXPECT_LT(Speed(v), 0.01f);
  EXPECT_NEAR(v.body->position().x, 0, 0.02f);
}

// Locked wheels slide to a stop over a distance that grows as the ground's grip falls: half the
// grip, about twice the distance; no grip at all, no braking.
TEST_F(WheelScenario, LessGripSlidesFurtherUnderALockedBrake) {
  float distance[3] = {};
  const float grips[3] = {1, 0.5f, 0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(grips[k]);
    Runtime::Get().Reset();
    Physics::ResetSettings();
    Time::fixedDeltaTime = kDt;
    Vehicle v = MakeVehicle({});
    Steps(50);
    v.body->SetVelocity({0, 0, 15});
    SetAll(v, &PhysicsWheel::brakeTorque, 3000);
    SetAll(v, &PhysicsWheel::grip, grips[k]);
    float start = v.body->position().z;
    Steps(k < 2 ? 400 : 50);
    distance[k] = v.body->position().z - start;
    if (k < 2) {
      EXPECT_LT(Speed(v), 0.05f);
    } else {
      EXPECT_GT(v.body->velocity().z, 14.5f);
    }
  }
  EXPECT_NEAR(distance[1] / distance[0], 2, 0.3f) << distance[0] << " m, " << distance[1] << " m";
}

// Rolling resistance slows a coasting vehicle by about resistance x g more than it slows
// without it, and brings it to rest without pushing it backwards.
TEST_F(WheelScenario, RollingResistanceSlowsACoastingVehicleToRest) {
  float freeSpeed = 0;
  for (float resistance : {0.0f, 0.05f, 0.2f}) {
    SCOPED_TRACE(resistance);
    Runtime::Get().Reset();
    Physics::ResetSettings();
    Time::fixedDeltaTime = kDt;
    Vehicle v = MakeVehicle({});
    Steps(50);
    v.body->SetVelocity({0, 0, 10});
    SetAll(v, &PhysicsWheel::rollingResistance, resistance);
    Steps(50);
    if (resistance == 0) {
      freeSpeed = v.body->velocity().z;
      EXPECT_GT(freeSpeed, 9);
      continue;
    }
    EXPECT_NEAR(v.body->velocity().z, freeSpeed - resistance * 9.81f, 0.1f);
    if (resistance > 0.1f) {
      Steps(400);
      EXPECT_LT(Speed(v), 0.05f);
      EXPECT_GT(v.body->velocity().z, -0.05f);
    }
  }
}

TEST_F(WheelScenario, ModerateBrakeSlowsWithoutLocking) {
  Vehicle v = MakeVehicle({});
  Steps(50);
  SetAll(v, &PhysicsWheel::motorTorque, 400);
  Steps(100);
  SetAll(v, &PhysicsWheel::motorTorque, 0);
  SetAll(v, &PhysicsWheel::brakeTorque, 300);
  float before = v.body->velocity().z;
  Steps(25);
  EXPECT_LT(v.body->velocity().z, before - 1);
  for (PhysicsWheel* w : v.wheels) EXPECT_GT(w->rpm(), 0);
  Steps(400);
  EXPECT_LT(Speed(v), 0.01f);
}

TEST_F(WheelScenario, SteeringRightAtSpeedTurnsRight) {
  Vehicle v = MakeVehicle({});
  Steps(50);
  SetAll(v, &PhysicsWheel::motorTorque, 400);
  Steps(125);
  ASSERT_GT(v.body->velocity().z, 8);
  SetAll(v, &PhysicsWheel::motorTorque, 100);
  v.wheels[0]->steerAngle = v.wheels[1]->steerAngle = 10;
  Steps(5);
  for (int i : {0, 1}) {
    WheelHit hit;
    ASSERT_TRUE(v.wheels[i]->GetGroundHit(hit));
    // The steered wheel points right of its motion, so it slides left in its own frame.
    EXPECT_LT(hit.sidewaysSlip, -0.01f);
    EXPECT_GT(hit.sidewaysDir.x, 0.9f);
  }
  Steps(45);
  float yaw = Mathf::DeltaAngle(0, v.body->rotation().eulerAngles().y);
  EXPECT_GT(yaw, 10);
  EXPECT_GT(v.body->position().x, 0.5f);
  EXPECT_GT(v.body->velocity().x, 0.5f);
}

TEST_F(WheelScenario, BrakedVehicleStaysParkedOnASlope) {
  struct Case {
    const char* name;
    std::vector<int> braked;
  };
  for (const Case& c : {Case{"four brakes", {0, 1, 2, 3}}, Case{"rear brakes", {2, 3}}}) {
    Runtime::Get().Reset();
    Setup s;
    s.slopeDegrees = 10;
    Vehicle v = MakeVehicle(s);
    for (int i : c.braked) v.wheels[static_cast<size_t>(i)]->brakeTorque = 2000;
    for (int i = 0; i < 100; ++i) Steps(1);
    Vector3 parked = v.body->position();
    // Kept awake, so the hold (not sleeping) is what stops the creep.
    for (int i = 0; i < 250; ++i) {
      v.body->WakeUp();
      Steps(1);
    }
    float creep = Vector3::Distance(v.body->position(), parked) / (250 * kDt);
    EXPECT_LT(creep, 0.003f) << c.name;
  }
}

TEST_F(WheelScenario, UnbrakedVehicleRollsDownASlope) {
  Setup s;
  s.slopeDegrees = 10;
  Vehicle v = MakeVehicle(s);
  Steps(100);
  // Ground tilted about +x: downhill is +z.
  EXPECT_GT(v.body->velocity().z, 1);
  for (PhysicsWheel* w : v.wheels) EXPECT_GT(w->rpm(), 0);
}

TEST_F(WheelScenario, StiffSuspensionIsStableAt50Hz) {
  struct Case {
    const char* name;
    int wheels;
    float bodyMass;
  };
  // 150 kg on each wheel, which also has a 150 kg wheel mass (a bike's setup).
  for (auto [name, wheels, bodyMass] : {Case{"four wheels", 4, 600}, Case{"bike", 2, 300}}) {
    Runtime::Get().Reset();
    Setup s;
    s.wheels = wheels;
    s.bodyMass = bodyMass;
    s.spring = 60000;
    s.damper = 4500;
    s.wheelMass = 150;
    s.halfBase = 0.7f;
    s.dropHeight = 0.2f;
    Vehicle v = MakeVehicle(s);
    float fastest = 0;
    for (int i = 0; i < 100; ++i) {
      Steps(1);
      fastest = std::max(fastest, Speed(v));
    }
    EXPECT_LT(fastest, 3) << name;
    for (PhysicsWheel* w : v.wheels) EXPECT_NEAR(w->sprungMass(), 150, 0.5f) << name;
    float latest = 0;
    for (int i = 0; i < 50; ++i) {
      v.body->WakeUp();
      Steps(1);
      latest = std::max(latest, Speed(v));
    }
    EXPECT_LT(latest, 0.01f) << name;
    EXPECT_LT(MaxCompressionError(v), 0.003f) << name;
  }
}

TEST_F(WheelScenario, SameInputsGiveIdenticalTrajectories) {
  auto run = [this] {
    Runtime::Get().Reset();
    Vehicle v = MakeVehicle({});
    std::vector<float> trace;
    for (int i = 0; i < 400; ++i) {
      float t = static_cast<float>(i) * kDt;
      SetAll(v, &PhysicsWheel::motorTorque, t > 1 && t < 4 ? 350.0f : 0.0f);
      SetAll(v, &PhysicsWheel::brakeTorque, t > 6 ? 800.0f : 0.0f);
      v.wheels[0]->steerAngle = v.wheels[1]->steerAngle = t > 2.5f && t < 5 ? 12.0f : 0.0f;
      Steps(1);
      Vector3 p = v.body->position(), vel = v.body->velocity();
      Quaternion q = v.body->rotation();
      trace.insert(trace.end(),
                   {p.x, p.y, p.z, q.x, q.y, q.z, q.w, vel.x, vel.y, vel.z, v.wheels[2]->rpm()});
    }
    return trace;
  };
  std::vector<float> first = run();
  std::vector<float> second = run();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  EXPECT_GT(std::fabs(first[first.size() - 11]), 1);  // it did drive somewhere
}

TEST_F(WheelScenario, AirborneWheelHasNoHitAndSpinsUnderTorque) {
  Setup s;
  s.dropHeight = 5;
  Vehicle v = MakeVehicle(s);
  v.wheels[0]->motorTorque = 50;
  Steps(5);
  WheelHit hit;
  hit.force = 7;
  EXPECT_FALSE(v.wheels[0]->isGrounded());
  EXPECT_FALSE(v.wheels[0]->GetGroundHit(hit));
  EXPECT_EQ(hit.force, 0);
  EXPECT_EQ(hit.collider, nullptr);
  EXPECT_GT(v.wheels[0]->rpm(), 10);
  EXPECT_EQ(v.wheels[1]->rpm(), 0);
  // The visual wheel hangs at full extension.
  Vector3 pos;
  Quaternion rot;
  v.wheels[1]->GetWorldPose(pos, rot);
  Vector3 mount = v.wheels[1]->transform()->TransformPoint(Vector3::zero());
  EXPECT_NEAR(Vector3::Distance(pos, mount), 0.3f, 1e-4f);
}

TEST_F(WheelScenario, WorldPoseFollowsSteerAndSpin) {
  Vehicle v = MakeVehicle({});
  Steps(50);
  PhysicsWheel& wheel = *v.wheels[0];
  wheel.steerAngle = 30;
  Vector3 pos;
  Quaternion rot;
  wheel.GetWorldPose(pos, rot);
  Vector3 axle = rot * Vector3::right();
  EXPECT_NEAR(axle.x, std::cos(30 * Mathf::Deg2Rad), 1e-3f);
  EXPECT_NEAR(axle.z, -std::sin(30 * Mathf::Deg2Rad), 1e-3f);
  wheel.steerAngle = 0;
  SetAll(v, &PhysicsWheel::motorTorque, 200);
  Steps(20);
  wheel.GetWorldPose(pos, rot);
  // Rolling forwards turns the wheel's top towards +z.
  Vector3 top = rot * Vector3::up();
  EXPECT_NE(top, Vector3::up());
  Steps(1);
  Quaternion next;
  wheel.GetWorldPose(pos, next);
  float turned = Quaternion::Angle(rot, next);
  EXPECT_NEAR(turned, wheel.rpm() / 60 * 360 * kDt, 0.5f);
}

TEST_F(WheelScenario, SprungMassFollowsCentreOfMassAndWheelSet) {
  Vehicle v = MakeVehicle({});
  Steps(1);
  v.body->SetCenterOfMass({0, 0, 0.7f});  // half-way to the front axle
  Steps(1);
  EXPECT_NEAR(v.wheels[0]->sprungMass(), 375, 0.5f);
  EXPECT_NEAR(v.wheels[2]->sprungMass(), 125, 0.5f);
  v.body->SetCenterOfMass({0, 0, 0});
  v.wheels[3]->SetEnabled(false);
  Steps(1);
  float sum = 0;
  for (int i : {0, 1, 2}) sum += v.wheels[static_cast<size_t>(i)]->sprungMass();
  EXPECT_NEAR(sum, 1000, 0.5f);
  EXPECT_FALSE(v.wheels[3]->isGrounded());
  v.body->SetMass(1200);
  Steps(1);
  sum = 0;
  for (int i : {0, 1, 2}) sum += v.wheels[static_cast<size_t>(i)]->sprungMass();
  EXPECT_NEAR(sum, 1200, 0.5f);
}

TEST_F(WheelScenario, DynamicGroundTakesTheReaction) {
  // A weightless floating platform under a resting vehicle is pushed down by the wheels.
  SceneObject* platform = SceneObject::Create("Platform", false);
  platform->transform()->SetPosition({0, 0, 0});
  auto* box = platform->AddComponent<BoxCollider>();
  box->size = {6, 0.2f, 6};
  box->center = {0, -0.1f, 0};
  auto* body = platform->AddComponent<Rigidbody>();
  body->mass = 500;
  body->useGravity = false;
  platform->SetActive(true);
  Setup s;
  s.dropHeight = 0;
  Vehicle v = MakeVehicle(s);
  platform->transform()->SetPosition({0, 20, 0});  // out of the way of the vehicle's ground
  v.body->transform()->SetPosition({0, 20 + RestHeight(s), 0});
  Steps(3);
  EXPECT_LT(body->velocity().y, -0.01f);
  WheelHit hit;
  ASSERT_TRUE(v.wheels[0]->GetGroundHit(hit));
  EXPECT_EQ(hit.collider, box);
}

TEST_F(WheelScenario, BadSettingsSwitchTheWheelOffWithOneWarning) {
  Vehicle v = MakeVehicle({});
  v.wheels[0]->radius = 0;
  v.wheels[1]->suspensionDistance = std::nanf("");
  v.wheels[2]->steerAngle = std::numeric_limits<float>::infinity();
  Steps(5);
  for (int i : {0, 1, 2}) EXPECT_FALSE(v.wheels[static_cast<size_t>(i)]->isGrounded());
  EXPECT_EQ(log.Count("PhysicsWheel on Wheel: radius must be positive and every setting finite; "
                      "the wheel is off"),
            3);
  EXPECT_TRUE(v.wheels[3]->isGrounded());
  EXPECT_TRUE(std::isfinite(v.body->position().y));
  // Repaired, the wheel works again.
  v.wheels[0]->radius = 0.4f;
  Steps(1);
  EXPECT_TRUE(v.wheels[0]->isGrounded());
}

}  // namespace
}  // namespace apex
