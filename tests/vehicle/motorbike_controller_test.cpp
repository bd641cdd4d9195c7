// The motorbike controller: setup, the input interface, brake and reverse, rolling drag, steering
// lock, nitro, slipstream, crash sounds and the lean of the chassis model.
#include "vehicle/motorbike_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/sound_manager.h"
#include "platform/core/layers.h"
#include "platform/physics/collision.h"
#include "platform/render/particle_system.h"
#include "race/statistics.h"
#include "vehicle/vehicle_math.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

using testing::BikeRig;
using testing::MakeBike;
using testing::MakeGround;

class MotorbikeTest : public testing::VehicleTest {
 protected:
  /// A bike far above any ground with gravity off: its wheels never touch anything, so every
  /// velocity change comes from the controller's own forces.
  /// Components start after the fixed steps of their first frame, so one frame runs here.
  BikeRig Floating(float downforce = 0) {
    BikeRig rig = MakeBike({0, 100, 0}, [&](BikeRig& r) {
      r.body->useGravity = false;
      r.bike->downforce = downforce;
      r.bike->controllable = true;
    });
    Steps(1);
    return rig;
  }
  /// Forward (z) velocity change over one physics step from forces, m/s (the linear drag that
  /// follows them taken out).
  static float ForwardDelta(const BikeRig& rig, float before) {
    float drag = 1.0f / (1.0f + kStep * 0.01f);
    return rig.body->velocity().z / drag - before;
  }
};

TEST_F(MotorbikeTest, SetupBuildsListsGearsAndBody) {
  BikeRig rig = Floating();
  Motorbike_Controller& bike = *rig.bike;
  EXPECT_EQ(bike.currentGear, 1);
  EXPECT_EQ(bike.gearSpeeds, (std::vector<float>{0, 25, 50, 75, 100, 210}));
  ASSERT_EQ(bike.wheelcolliderList.size(), 2u);
  EXPECT_EQ(bike.wheelcolliderList[0].get(), rig.front.wheel);
  EXPECT_EQ(bike.wheelsComponent[1].get(), rig.rear.effects);
  EXPECT_EQ(bike.rigid.get(), rig.body);
  EXPECT_FLOAT_EQ(rig.rear.wheel->suspensionSpring.spring, 60000);
  EXPECT_FLOAT_EQ(rig.rear.wheel->suspensionSpring.damper, 4500);
  EXPECT_FLOAT_EQ(rig.rear.wheel->mass, 150);
  EXPECT_FLOAT_EQ(rig.rear.wheel->wheelDampingRate, 1);
  EXPECT_FLOAT_EQ(rig.body->drag, 0.01f);
  EXPECT_FLOAT_EQ(rig.body->angularDrag, 0);
  EXPECT_FLOAT_EQ(rig.body->maxAngularVelocity, 2);
  EXPECT_TRUE(HasConstraint(rig.body->constraints, RigidbodyConstraints::FreezeRotationZ));
  EXPECT_FLOAT_EQ(bike.speedLimit, 150);
  EXPECT_FLOAT_EQ(bike.topspeedCache, 150);
  EXPECT_FLOAT_EQ(bike.nitroTopSpeed, 170);
  // This rig has no engine sound source: the frame ticks run on without one.
  EXPECT_EQ(bike.engineAudioSource.get(), nullptr);
  Steps(5);
  EXPECT_EQ(bike.currentGear, 1);
}

TEST_F(MotorbikeTest, GearsFollowTheSpeedAndTheEnginePitchFollowsTheGears) {
  MakeGround("Ground", {0, 0, 0}, {2000, 1, 2000}, 0);
  AudioSource* engine = nullptr;
  BikeRig rig = MakeBike({0, 0.2f, -900}, [&](BikeRig& r) {
    r.bike->controllable = true;
    r.bike->topSpeed = 100;  // gears begin at 0, 16.7, 33.3, 50, 66.7 and 160 MPH
    SceneObject* audio = SceneObject::Create("Engine");
    audio->transform()->SetParent(r.root->transform(), false);
    engine = audio->AddComponent<AudioSource>();
    r.bike->engineAudioSource = engine;
    r.bike->engineSound = AudioClip::Create("engine", std::vector<float>(4410, 0.1f), 1, 44100);
  });
  Steps(1);
  EXPECT_TRUE(engine->isPlaying());
  EXPECT_FLOAT_EQ(engine->spatialBlend, 1);
  EXPECT_FLOAT_EQ(engine->minDistance, 3);
  rig.bike->motorInput = 1;
  int highest = 1;
  for (int i = 0; i < 600; ++i) {
    Steps(1);
    int gear = rig.bike->currentGear;
    ASSERT_GE(gear, 1);
    ASSERT_LE(gear, 5);            // the last table entry only bounds the highest gear
    EXPECT_GE(gear, highest - 1);  // at most one step down per frame
    highest = std::max(highest, gear);
  }
  EXPECT_EQ(highest, 5);
  EXPECT_FLOAT_EQ(rig.bike->currentSpeed, 100);
  // In top gear at top speed the pitch settles at speed / gear start + 1 = 100 / 160 + 1.
  EXPECT_NEAR(engine->pitch, 100.0f / 160 + 1, 0.06f);
  EXPECT_FLOAT_EQ(engine->volume, 1);  // |throttle| + 0.75, clamped by the source
}

TEST_F(MotorbikeTest, InputsIgnoredWhileNotControllable) {
  BikeRig rig = Floating();
  rig.bike->controllable = false;
  rig.bike->motorInput = 1;
  rig.bike->steerInput = 1;
  rig.bike->brakeInput = 0;
  Steps(3);
  EXPECT_EQ(rig.rear.wheel->motorTorque, 0);
  EXPECT_EQ(rig.front.wheel->steerAngle, 0);
  EXPECT_NEAR(rig.body->velocity().magnitude(), 0, 1e-6f);  // no boost either
  // The limiter still runs: a speed above the limit is cut back.
  rig.body->SetVelocity({0, 0, 100});
  rig.bike->currentSpeed = 224;
  Steps(1);
  EXPECT_NEAR(rig.body->velocity().z, 150 / 2.237f, 0.05f);
}

TEST_F(MotorbikeTest, ThrottleDrivesTheRearWheelAndBoosts) {
  BikeRig rig = Floating();
  rig.bike->motorInput = 0.5f;
  Steps(1);
  EXPECT_FLOAT_EQ(rig.rear.wheel->motorTorque, 500);
  EXPECT_EQ(rig.front.wheel->motorTorque, 0);
  EXPECT_NEAR(ForwardDelta(rig, 0), 2000.0f / 200 * kStep, 1e-4f);
}

TEST_F(MotorbikeTest, HoldingTheBrakeFromRestBrakesThenReverses) {
  BikeRig rig = Floating();
  rig.bike->brakeInput = 1;
  Steps(1);
  // First tick: brake force and torque (the brake force acts at rest too), then reversing.
  EXPECT_TRUE(rig.bike->reversing);
  EXPECT_FLOAT_EQ(rig.bike->speedLimit, 10);
  EXPECT_FLOAT_EQ(rig.rear.wheel->brakeTorque, 1000);
  EXPECT_EQ(rig.rear.wheel->motorTorque, 0);
  EXPECT_NEAR(ForwardDelta(rig, 0), -8000.0f / 200 * kStep, 1e-4f);
  float v = rig.body->velocity().z;
  Steps(1);
  // From the next tick the rear wheel drives backwards and no brake acts.
  EXPECT_FLOAT_EQ(rig.rear.wheel->motorTorque, -1000);
  EXPECT_EQ(rig.rear.wheel->brakeTorque, 0);
  EXPECT_NEAR(ForwardDelta(rig, v), 0, 1e-4f);
  // The reverse speed is capped at 10 display units by the limiter.
  rig.body->SetVelocity({0, 0, -20});
  Steps(2);
  EXPECT_NEAR(rig.body->velocity().magnitude() * 2.237f, 10, 0.05f);
}

TEST_F(MotorbikeTest, RollingDragOnlyAboveOneUnitPerSecond) {
  struct Case {
    float speed;
    float expectedDelta;
  };
  for (auto [speed, delta] :
       {Case{2, -250.0f / 200 * kStep}, {-2, 250.0f / 200 * kStep}, {0.9f, 0}, {-0.9f, 0}}) {
    Runtime::Get().Reset();
    BikeRig rig = Floating();
    rig.body->SetVelocity({0, 0, speed});
    Steps(1);  // velocityDir learns the direction of travel
    float before = rig.body->velocity().z;
    Steps(1);
    EXPECT_NEAR(ForwardDelta(rig, before), delta, 1e-4f) << speed;
  }
}

TEST_F(MotorbikeTest, SteeringLockAtRestAndAtTopSpeed) {
  BikeRig rig = Floating();
  rig.bike->steerInput = 1;
  Steps(1);
  EXPECT_FLOAT_EQ(rig.front.wheel->steerAngle, 30);
  rig.bike->steerInput = -1;
  rig.body->SetVelocity({0, 0, 150 / 2.237f});
  Steps(2);  // the frame tick measures the speed, the next physics tick uses it
  ASSERT_FLOAT_EQ(rig.bike->currentSpeed, 150);
  EXPECT_FLOAT_EQ(rig.front.wheel->steerAngle, -25);
}

TEST_F(MotorbikeTest, NitroTankTimingsAndBlockedRefill) {
  BikeRig rig = Floating();
  Motorbike_Controller& bike = *rig.bike;
  bike.enableNitro = true;
  bike.boost = 0;
  bike.usingNitro = true;
  bike.motorInput = 1;
  Steps(1);
  EXPECT_FLOAT_EQ(bike.topSpeed, 170);
  EXPECT_NEAR(ForwardDelta(rig, 0), 5 * kStep, 1e-4f);  // mass-independent acceleration
  Seconds(3.9f);
  EXPECT_GT(bike.nitroCapacity, 0);
  Seconds(0.2f);
  EXPECT_EQ(bike.nitroCapacity, 0);  // a full tank lasts 4 seconds
  // Empty and still requested: no acceleration, top speed back, and no refill.
  float before = rig.body->velocity().z;
  Steps(1);
  EXPECT_FLOAT_EQ(bike.topSpeed, 150);
  EXPECT_NEAR(ForwardDelta(rig, before), 0, 1e-3f);
  Seconds(2);
  EXPECT_EQ(bike.nitroCapacity, 0);
  // Released: refills from empty in 10 seconds.
  bike.usingNitro = false;
  Seconds(9.9f);
  EXPECT_LT(bike.nitroCapacity, 1);
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(bike.nitroCapacity, 1);
}

TEST_F(MotorbikeTest, NitroEmitsFromTheNitroGroupChildren) {
  ParticleSystem* flame = nullptr;
  BikeRig rig = MakeBike({0, 100, 0}, [&](BikeRig& r) {
    r.body->useGravity = false;
    r.bike->controllable = true;
    r.bike->enableNitro = true;
    SceneObject* group = SceneObject::Create("Nitro");
    group->transform()->SetParent(r.root->transform(), false);
    group->SetActive(false);
    SceneObject* child = SceneObject::Create("Flame");
    child->transform()->SetParent(group->transform(), false);
    flame = child->AddComponent<ParticleSystem>();
    flame->startLifetime = 10;
    r.bike->nitroGroup = group;
  });
  EXPECT_TRUE(rig.bike->nitroGroup->activeSelf());  // shown at setup, emission off
  EXPECT_FALSE(flame->enableEmission());
  Steps(1);
  int before = flame->particleCount();
  rig.bike->usingNitro = true;
  rig.bike->motorInput = 1;
  Steps(5);
  EXPECT_EQ(flame->particleCount() - before, 5);
}

TEST_F(MotorbikeTest, SlipstreamOnlyBehindAnotherRacerAtSpeed) {
  struct Case {
    bool racerAhead;
    bool ignoreLayer;
    float speed;  // m/s
    bool pulls;
  };
  for (auto [racerAhead, ignoreLayer, speed, pulls] : {Case{true, false, 20, true},
                                                       {false, false, 20, false},
                                                       {true, true, 20, false},
                                                       {true, false, 15, false}}) {
    Runtime::Get().Reset();
    SceneObject* other = SceneObject::Create("Other");
    other->transform()->SetPosition({0, 100.5f, 8});
    other->AddComponent<BoxCollider>()->size = {1, 1, 1};
    if (racerAhead) other->AddComponent<Statistics>();
    if (ignoreLayer) other->SetLayer(Layers::NameToLayer("IgnoreCollision"));
    BikeRig rig = Floating();
    rig.bike->enableSlipstream = true;
    rig.bike->boost = 0;
    rig.bike->motorInput = 1;
    rig.bike->slipstreamRayHeight = 0.5f;
    rig.body->SetVelocity({0, 0, speed});
    Steps(1);  // measures the speed (20 m/s = 45 MPH, 15 m/s = 34 MPH)
    rig.body->SetVelocity({0, 0, speed});
    rig.root->transform()->SetPosition({0, 100, 0});
    Steps(1);
    float delta = ForwardDelta(rig, speed);
    EXPECT_NEAR(delta, pulls ? 2.5f * kStep : 0, 1e-3f) << racerAhead << ignoreLayer << speed;
  }
}

TEST_F(MotorbikeTest, CrashSoundThreshold) {
  BikeRig rig = Floating();
  auto clip = AudioClip::Create("crash", std::vector<float>(4410, 0.1f), 1, 44100);
  rig.bike->crashSounds = {clip};
  Collision hit;
  hit.contactCount = 2;
  hit.contacts[0].point = {1, 0, 0};
  hit.contacts[1].point = {2, 0, 0};
  auto oneShots = [] {
    int n = 0;
    for (AudioSource* s : Object::FindObjectsOfType<AudioSource>())
      if (s->gameObject()->name == "One shot audio") ++n;
    return n;
  };

  hit.relativeVelocity = {0, 0, 6};
  rig.bike->OnCollisionEnter(hit);  // no sound manager: nothing
  EXPECT_EQ(oneShots(), 0);

  SceneObject::Create("Sound")->AddComponent<SoundManager>();
  hit.relativeVelocity = {0, 0, 4.9f};
  rig.bike->OnCollisionEnter(hit);
  EXPECT_EQ(oneShots(), 0);
  hit.relativeVelocity = {0, 0, 5};
  rig.bike->currentSpeed = 5;
  rig.bike->OnCollisionEnter(hit);
  EXPECT_EQ(oneShots(), 2);  // one clip per contact point, silent at 5 display units
  for (AudioSource* s : Object::FindObjectsOfType<AudioSource>()) {
    if (s->gameObject()->name != "One shot audio") continue;
    EXPECT_FLOAT_EQ(s->volume, 0);
    EXPECT_FLOAT_EQ(s->minDistance, 1);
  }
  SoundManager::instance = nullptr;
}

TEST_F(MotorbikeTest, ChassisLeansIntoTurnsAndTheBodyStaysLevel) {
  MakeGround("Ground", {0, 0, 0}, {200, 1, 200}, 0);
  BikeRig rig = MakeBike({0, 0.2f, 0}, [](BikeRig& r) { r.bike->controllable = true; });
  rig.bike->motorInput = 1;
  Seconds(3);
  rig.bike->steerInput = 1;
  Seconds(1.5f);
  // Turning right at speed leans the chassis model right (negative roll), within the limit.
  EXPECT_LT(rig.bike->lean, -5);
  EXPECT_GE(rig.bike->lean, -40);
  EXPECT_NEAR(rig.chassis->transform()->localEulerAngles().z, 360 + rig.bike->lean, 0.01f);
  float roll = rig.root->transform()->eulerAngles().z;
  EXPECT_LT(std::min(roll, 360 - roll), 0.5f);
}

}  // namespace
}  // namespace apex
