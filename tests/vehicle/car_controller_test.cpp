// The car controller: driven axle, brakes and handbrake, reverse limit, steering lock, anti-roll
// travel and forces, penalty surfaces, the drift flag and the drift race's forced drive.
#include "vehicle/car_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "vehicle/surface_manager.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

using testing::CarRig;
using testing::MakeCar;
using testing::MakeGround;
using testing::MakeMaterial;

class CarTest : public testing::VehicleTest {
 protected:
  /// Components start after the fixed steps of their first frame, so one frame runs here.
  CarRig Floating(Car_Controller::Propulsion drive = Car_Controller::Propulsion::RWD) {
    CarRig rig = MakeCar({0, 100, 0}, [&](CarRig& r) {
      r.body->useGravity = false;
      r.car->downforce = 0;
      r.car->controllable = true;
      r.car->_propulsion = drive;
    });
    Steps(1);
    return rig;
  }
  static std::array<float, 4> Motor(const CarRig& r) {
    return {r.fl.wheel->motorTorque, r.fr.wheel->motorTorque, r.rl.wheel->motorTorque,
            r.rr.wheel->motorTorque};
  }
  static std::array<float, 4> Brakes(const CarRig& r) {
    return {r.fl.wheel->brakeTorque, r.fr.wheel->brakeTorque, r.rl.wheel->brakeTorque,
            r.rr.wheel->brakeTorque};
  }
};

TEST_F(CarTest, SetupOrderAndSuspension) {
  CarRig rig = Floating();
  ASSERT_EQ(rig.car->wheelcolliderList.size(), 4u);
  EXPECT_EQ(rig.car->wheelcolliderList[2].get(), rig.rl.wheel);
  EXPECT_EQ(rig.car->wheelsComponent[3].get(), rig.rr.effects);
  EXPECT_FLOAT_EQ(rig.fl.wheel->suspensionSpring.spring, 25000);
  EXPECT_FLOAT_EQ(rig.fl.wheel->suspensionSpring.damper, 2000);
  EXPECT_FLOAT_EQ(rig.fl.wheel->mass, 50);
  EXPECT_EQ(rig.body->constraints, RigidbodyConstraints::None);
  EXPECT_FLOAT_EQ(rig.body->maxAngularVelocity, 7);  // the engine's default stays
  EXPECT_FLOAT_EQ(rig.car->engineTorque, 800);
  EXPECT_FLOAT_EQ(rig.car->brakeForce, 15000);
}

TEST_F(CarTest, DrivenAxleFollowsPropulsion) {
  struct Case {
    Car_Controller::Propulsion drive;
    std::array<float, 4> motor;
  };
  for (auto [drive, motor] : {Case{Car_Controller::Propulsion::RWD, {0, 0, 400, 400}},
                              {Car_Controller::Propulsion::FWD, {400, 400, 0, 0}}}) {
    Runtime::Get().Reset();
    CarRig rig = Floating(drive);
    rig.car->motorInput = 0.5f;
    Steps(1);
    EXPECT_EQ(Motor(rig), motor) << static_cast<int>(drive);
  }
}

TEST_F(CarTest, BrakeAndHandbrake) {
  struct Case {
    float brake, handbrake;
    std::array<float, 4> torque;
    bool brakeForce;
  };
  for (auto [brake, handbrake, torque, force] : {
           Case{1, 0, {0, 0, 2000, 2000}, true},
           {0.5f, 0.09f, {0, 0, 1000 + 0, 1000}, true},  // below 0.1 the handbrake ...
           {1, 0.1f, {0, 0, 600, 600}, false},           // ... from 0.1 only the handbrake acts
           {0, 1, {0, 0, 6000, 6000}, false},
       }) {
    Runtime::Get().Reset();
    CarRig rig = Floating();
    rig.body->SetVelocity({0, 0, 10});
    Steps(1);  // rolling forwards, so the brake input brakes instead of reversing
    rig.car->brakeInput = brake;
    rig.car->handbrakeInput = handbrake;
    rig.body->SetVelocity({0, 0, 10});
    Steps(1);
    std::array<float, 4> expected = torque;
    if (handbrake > 0) expected[2] = expected[3] = handbrake * 6000;
    EXPECT_EQ(Brakes(rig), expected) << brake << " " << handbrake;
    float dv = rig.body->velocity().z - 10 / (1 + kStep * 0.01f);
    EXPECT_EQ(dv < -0.1f, force) << brake << " " << handbrake << " dv " << dv;
  }
}

TEST_F(CarTest, ReverseIsCappedAtMaxReverseSpeed) {
  CarRig rig = Floating();
  rig.car->brakeInput = 1;
  Steps(2);
  EXPECT_TRUE(rig.car->reversing);
  EXPECT_FLOAT_EQ(rig.car->speedLimit, 75);
  EXPECT_FLOAT_EQ(rig.rl.wheel->motorTorque, -800);
  rig.body->SetVelocity({0, 0, -60});
  Steps(2);
  EXPECT_NEAR(rig.body->velocity().magnitude() * 2.237f, 75, 0.1f);
}

TEST_F(CarTest, SteeringLockAndBrakeLights) {
  SceneObject* lights = nullptr;
  CarRig rig = MakeCar({0, 100, 0}, [&](CarRig& r) {
    r.body->useGravity = false;
    r.car->controllable = true;
    lights = SceneObject::Create("BrakeLights");
    lights->transform()->SetParent(r.root->transform(), false);
    r.car->brakelightGroup = lights;
  });
  EXPECT_FALSE(lights->activeSelf());
  Steps(1);
  rig.car->steerInput = 1;
  Steps(1);
  EXPECT_FLOAT_EQ(rig.fl.wheel->steerAngle, 30);
  EXPECT_FLOAT_EQ(rig.fr.wheel->steerAngle, 30);
  rig.body->SetVelocity({0, 0, 150 / 2.237f});
  Steps(2);
  EXPECT_FLOAT_EQ(rig.fl.wheel->steerAngle, 22.5f);
  rig.car->brakeInput = 0.3f;
  Steps(1);
  EXPECT_FALSE(lights->activeSelf());
  rig.car->brakeInput = 0.31f;
  Steps(1);
  EXPECT_TRUE(lights->activeSelf());
}

TEST_F(CarTest, AntiRollTravelAndForces) {
  MakeGround("Ground", {0, 0, 0}, {100, 1, 100}, 0);
  CarRig rig = MakeCar({0, 0.1f, 0}, [](CarRig&) {});
  Seconds(2);
  // At rest every wheel sits at its target position: half the travel.
  for (PhysicsWheel* w : {rig.fl.wheel, rig.fr.wheel, rig.rl.wheel, rig.rr.wheel})
    EXPECT_NEAR(Car_Controller::WheelTravel(*w), 0.5f, 0.05f);
  // No travel at all counts as fully extended rather than a division by zero.
  rig.fl.wheel->suspensionDistance = 0;
  EXPECT_EQ(Car_Controller::WheelTravel(*rig.fl.wheel), 1);
  rig.fl.wheel->suspensionDistance = 0.2f;
  // Left wheels lifted off their ground: they count as fully extended, so the bars press the
  // right side down and the left side up (roll angular velocity about the forward axis).
  EXPECT_NEAR(Car_Controller::AntiRollForce(0.2f, 0.8f, 8000), -4800, 1e-3f);
}

/// Max body roll (degrees) while turning at full lock from 60 km/h on flat ground.
float MaxRollInATurn(testing::VehicleTest& t, float antiRoll) {
  Runtime::Get().Reset();
  MakeGround("Ground", {0, 0, 0}, {600, 1, 600}, 0);
  CarRig rig = MakeCar({0, 0.1f, -200}, [&](CarRig& r) {
    r.car->controllable = true;
    r.car->antiRollAmount = antiRoll;
  });
  (void)t;
  Runtime::Get().RunSeconds(0.5f, 0.02f);
  rig.body->SetVelocity(rig.root->transform()->forward() * (60 / 3.6f));
  rig.car->steerInput = 1;
  float maxRoll = 0;
  for (int i = 0; i < 100; ++i) {
    Runtime::Get().Frame(0.02f);
    float roll = rig.root->transform()->eulerAngles().z;
    maxRoll = std::max(maxRoll, std::min(roll, 360 - roll));
  }
  return maxRoll;
}

TEST_F(CarTest, AntiRollBarsReduceBodyRollInATurn) {
  float soft = MaxRollInATurn(*this, 0);
  float stiff = MaxRollInATurn(*this, 8000);
  EXPECT_GT(soft, 0.5f);
  EXPECT_LT(stiff, soft * 0.8f) << "soft " << soft << " stiff " << stiff;
}

TEST_F(CarTest, DriftFlagFollowsTheRearLeftWheel) {
  MakeGround("Ground", {0, 0, 0}, {600, 1, 600}, 0);
  DriftPointController* scorer = nullptr;
  CarRig rig = MakeCar({0, 0.1f, 0},
                       [&](CarRig& r) { scorer = r.root->AddComponent<DriftPointController>(); });
  Seconds(0.5f);
  rig.body->SetVelocity({0, 0, 15});
  Steps(5);
  EXPECT_FALSE(scorer->drifting);
  rig.body->SetVelocity({10, 0, 10});  // sliding sideways at 45 degrees
  Steps(1);
  EXPECT_TRUE(scorer->drifting);
}

TEST_F(CarTest, PenaltySurfaceFromTheRearRightWheel) {
  auto sand = MakeMaterial("Sand");
  SceneObject* table = SceneObject::Create("Surfaces");
  auto* surfaces = table->AddComponent<SurfaceManager>();
  SurfaceManager::PhysicMaterialSurface entry;
  entry.physicMaterial = sand;
  entry.isPenaltySurface = true;
  surfaces->physicMaterialSurface.push_back(entry);
  // Right half of the ground is the penalty surface.
  MakeGround("Road", {-25, 0, 0}, {50, 1, 100}, 0, MakeMaterial("Asphalt"));
  MakeGround("Sand", {25, 0, 0}, {50, 1, 100}, 0, sand);
  CarRig onRoad = MakeCar({-5, 0.1f, 0}, [](CarRig&) {});
  CarRig onSand = MakeCar({5, 0.1f, 0}, [](CarRig&) {});
  Seconds(1);
  EXPECT_FALSE(onRoad.car->onPenaltySurface);
  EXPECT_TRUE(onSand.car->onPenaltySurface);
}

TEST_F(CarTest, DriftRaceForcesRearDriveWithItsMessage) {
  struct Case {
    Car_Controller::Propulsion drive;
    bool logged;
  };
  for (auto [drive, logged] :
       {Case{Car_Controller::Propulsion::FWD, true}, {Car_Controller::Propulsion::RWD, false}}) {
    Runtime::Get().Reset();
    log.Clear();
    SceneObject* raceObject = SceneObject::Create("Race", false);
    auto* race = raceObject->AddComponent<RaceManager>();
    race->_raceType = RaceManager::RaceType::Drift;
    RaceManager::instance = race;
    CarRig rig = Floating(drive);
    EXPECT_EQ(rig.car->_propulsion, Car_Controller::Propulsion::RWD);
    EXPECT_EQ(rig.car->steerHelper, 0);
    EXPECT_EQ(rig.car->traction, 0);
    EXPECT_EQ(log.Contains("Setting propulsion to RWD for the drift race"), logged);
    // The race start releases the racers, so setup holds this one.
    EXPECT_FALSE(rig.car->controllable);
    RaceManager::instance = nullptr;
  }
  // Without a drift race nothing changes.
  Runtime::Get().Reset();
  CarRig rig = Floating(Car_Controller::Propulsion::FWD);
  EXPECT_EQ(rig.car->_propulsion, Car_Controller::Propulsion::FWD);
  EXPECT_FLOAT_EQ(rig.car->steerHelper, 0.8f);
  EXPECT_TRUE(rig.car->controllable);
}

}  // namespace
}  // namespace apex
