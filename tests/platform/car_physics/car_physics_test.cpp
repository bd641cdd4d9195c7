// The car-physics package stand-in: control switch, external control, speed in the package unit,
// gears, reverse, and its brake light.
#include <gtest/gtest.h>

#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_light.h"
#include "platform/car_physics/car_physics_settings.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Drives a small four-wheeled car over flat ground in simulated time and checks how the controller
// responds to its switches and inputs. SetUp loads the input bindings and lays the ground, MakeCar
// assembles a car, and Seconds advances the physics in fixed steps. Inputs are plain fields that
// keep their value between steps, so a test sets them once and lets time pass. The speed unit and
// the injected keys are global, which is why both SetUp and TearDown reset them.
class CarPhysicsTest : public testing::RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;
  void SetUp() override {
    RuntimeTest::SetUp();
    Input::Reset();
    ASSERT_TRUE(
        Input::LoadSettingsFile(std::string(APEX_TEST_CONTENT_DIR) + "/settings/input.json").ok());
    CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
    SceneObject* ground = SceneObject::Create("Ground");
    // The box is 1 m thick, so centring it at -0.5 puts its surface at y = 0.
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
  }
  void TearDown() override {
    Input::Reset();
    CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
    RuntimeTest::TearDown();
  }
  // Adding one half rounds to the nearest step count, since a division such as 2 / 0.02 can land
  // just under 100 in floats and would lose a step when truncated.
  void Seconds(float s) { StepFrames(static_cast<int>(s / kStep + 0.5f), kStep); }

  CarPhysicsController* MakeCar() {
    // Inactive until the wheels and lamp are attached, so that no component starts on a half-built
    // car.
    SceneObject* root = SceneObject::Create("PackageCar", false);
    root->transform()->SetPosition({0, 0.1f, 0});
    root->AddComponent<Rigidbody>()->mass = 1000;
    SceneObject* shape = SceneObject::Create("Body");
    shape->transform()->SetParent(root->transform(), false);
    // The lower face of the body is 0.8 - 0.25 = 0.55 m above the root, which keeps the box off
    // the ground and the weight on the wheels.
    shape->transform()->SetLocalPosition({0, 0.8f, 0});
    shape->AddComponent<BoxCollider>()->size = {1.6f, 0.5f, 3.8f};
    auto* car = root->AddComponent<CarPhysicsController>();
    PhysicsWheel* wheels[4];
    // The order is front left, front right, rear left, rear right, and must match the assignments
    // after the loop. Negative x is left and positive z is front.
    const Vector3 mounts[4] = {{-0.75f, 0.55f, 1.25f},
                               {0.75f, 0.55f, 1.25f},
                               {-0.75f, 0.55f, -1.25f},
                               {0.75f, 0.55f, -1.25f}};
    for (int i = 0; i < 4; ++i) {
      SceneObject* w = SceneObject::Create("Wheel" + std::to_string(i));
      w->transform()->SetParent(root->transform(), false);
      w->transform()->SetLocalPosition(mounts[i]);
      wheels[i] = w->AddComponent<PhysicsWheel>();
      wheels[i]->radius = 0.32f;
      wheels[i]->suspensionDistance = 0.2f;
      wheels[i]->suspensionSpring = {40000, 4000, 0.5f};
    }
    car->frontLeftWheel = wheels[0];
    car->frontRightWheel = wheels[1];
    car->rearLeftWheel = wheels[2];
    car->rearRightWheel = wheels[3];
    SceneObject* lamp = SceneObject::Create("BrakeLight");
    lamp->transform()->SetParent(root->transform(), false);
    // The light switches the renderer on its own object, so the two belong together.
    lamp->AddComponent<MeshRenderer>();
    lamp->AddComponent<CarPhysicsLight>();
    root->SetActive(true);
    return car;
  }
};

TEST_F(CarPhysicsTest, UnitNamesAndFactors) {
  EXPECT_STREQ(CarPhysicsSettings::SpeedUnitName(), "KMH");
  EXPECT_FLOAT_EQ(CarPhysicsSettings::SpeedFactor(), 3.6f);
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::MPH;
  EXPECT_STREQ(CarPhysicsSettings::SpeedUnitName(), "MPH");
  EXPECT_FLOAT_EQ(CarPhysicsSettings::SpeedFactor(), 2.237f);
}

TEST_F(CarPhysicsTest, ControlSwitchHoldsTheCarAndLightsTheBrakeLamp) {
  CarPhysicsController* car = MakeCar();
  car->canControl = false;
  car->externalControl = true;
  // Full throttle is held from the start, so the car standing still shows that canControl
  // overrides external input as well. The same throttle sets it moving once control returns.
  car->throttleInput = 1;
  Seconds(2);
  EXPECT_LT(car->speed(), 0.5f);
  EXPECT_EQ(car->currentGear(), 0);
  auto* lamp = car->GetComponentInChildren<CarPhysicsLight>();
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->isOn());
  EXPECT_TRUE(lamp->GetComponent<MeshRenderer>()->enabled());

  car->canControl = true;
  Seconds(4);
  EXPECT_GT(car->speed(), 30);  // km/h
  EXPECT_GE(car->currentGear(), 1);
  EXPECT_FALSE(lamp->isOn());
  EXPECT_FALSE(lamp->GetComponent<MeshRenderer>()->enabled());
  float kmh = car->speed();
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::MPH;
  StepFrames(1, kStep);
  // Goes back to metres per second and on to miles per hour: 36 km/h is 10 m/s, or 22.37 mph. The
  // margin of 1 covers the speed gained during the extra step.
  EXPECT_NEAR(car->speed(), kmh / 3.6f * 2.237f, 1.0f);
}

TEST_F(CarPhysicsTest, ExternalControlIgnoresTheDevicesAndTheDevicesDriveOtherwise) {
  CarPhysicsController* car = MakeCar();
  // The key stays down through both halves of the test, so externalControl is the one thing that
  // changes between them.
  Input::InjectKey(KeyCode::UpArrow, true);
  car->externalControl = true;
  car->throttleInput = 0;
  Seconds(1);
  // Exactly 0 proves that the controller did not write the held key into the field. With external
  // control off it writes the device value into this same field.
  EXPECT_EQ(car->throttleInput, 0);
  EXPECT_LT(car->speed(), 0.5f);
  car->externalControl = false;
  Seconds(2);
  EXPECT_GT(car->throttleInput, 0.5f);
  EXPECT_GT(car->speed(), 10);
  Input::InjectKey(KeyCode::UpArrow, false);
}

TEST_F(CarPhysicsTest, BrakeAtAStandstillReversesUpToItsLimit) {
  CarPhysicsController* car = MakeCar();
  car->externalControl = true;
  car->maxReverseSpeed = 20;
  // Acts as reverse throttle here because the car starts at rest with nothing to slow down.
  car->brakeInput = 1;
  Seconds(6);
  EXPECT_TRUE(car->isReversing());
  EXPECT_EQ(car->currentGear(), -1);
  auto* body = car->GetComponent<Rigidbody>();
  // The projection on the forward axis is negative when the car rolls backwards, so this asks for
  // more than 1 m/s in reverse.
  EXPECT_LT(Vector3::Dot(body->velocity(), car->transform()->forward()), -1);
  // Leaves a margin of 3 above the limit of 20, so a slight overshoot passes but unchecked
  // acceleration over six seconds does not.
  EXPECT_LT(car->speed(), 23);
}

}  // namespace
}  // namespace apex
