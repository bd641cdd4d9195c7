// A player riding a real motorbike and car from the keyboard, with the chase camera behind.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/player_camera.h"
#include "input/player_input_fixture.h"
#include "platform/core/mathf.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "vehicle/vehicle_rig.h"

namespace apex {
namespace {

class PlayerVehicleScenario : public testing::PlayerInputTest {
 protected:
  static constexpr float kStep = 0.02f;  // one physics step per frame

  void SetUp() override {
    PlayerInputTest::SetUp();
    Physics::ResetSettings();
    MakeManager();
    testing::MakeGround("Ground", {0, 0, 0}, {400, 1, 400}, 0);
    SceneObject* rig = SceneObject::Create("PlayerCamera");
    camera = rig->AddComponent<Camera>();
    follow = rig->AddComponent<PlayerCamera>();
  }
  void TearDown() override {
    PlayerInputTest::TearDown();
    Physics::ResetSettings();
  }
  void Seconds(float s) { StepFrames(static_cast<int>(s / kStep + 0.5f), kStep); }

  /// Where the camera stands behind the vehicle: distance along the vehicle's backward axis.
  float BehindBy(const Transform& vehicle) const {
    Vector3 offset = camera->transform()->position() - vehicle.position();
    return -Vector3::Dot(Vector3(offset.x, 0, offset.z), vehicle.forward());
  }

  Camera* camera = nullptr;
  PlayerCamera* follow = nullptr;
};

TEST_F(PlayerVehicleScenario, TheKeyboardRidesTheMotorbikeAndTheCameraChasesIt) {
  testing::BikeRig rig = testing::MakeBike({0, 0.2f, 0}, [](testing::BikeRig& r) {
    r.root->tag = "Player";
    r.bike->controllable = true;
    r.root->AddComponent<PlayerControl>()->inputType = PlayerControl::InputTypes::Desktop;
  });
  Transform& bike = *rig.root->transform();
  Input::InjectKey(KeyCode::UpArrow, true);
  Seconds(4);
  const float speed = rig.body->velocity().magnitude();
  EXPECT_EQ(rig.bike->motorInput, 1);
  EXPECT_GT(speed, 8);
  EXPECT_GT(Vector3::Dot(bike.position(), bike.forward()), 15);
  // Behind it, at the speed's chase distance and above it.
  EXPECT_NEAR(follow->chaseDistance(), 5 + speed * 0.05f, 0.2f);
  EXPECT_NEAR(BehindBy(bike), follow->chaseDistance(), 0.3f);
  EXPECT_GT(camera->transform()->position().y, bike.position().y + 1);

  // Steering right turns the bike, and the camera swings round after it.
  Input::InjectKey(KeyCode::RightArrow, true);
  Seconds(1.5f);
  Input::InjectKey(KeyCode::RightArrow, false);
  Seconds(3);
  float heading = bike.eulerAngles().y;
  EXPECT_GT(Mathf::DeltaAngle(0, heading), 20);
  EXPECT_NEAR(Mathf::DeltaAngle(camera->transform()->eulerAngles().y, heading), 0, 5);

  // Braking from the keyboard slows it down.
  const float before = rig.body->velocity().magnitude();
  Input::InjectKey(KeyCode::UpArrow, false);
  Input::InjectKey(KeyCode::DownArrow, true);
  Seconds(1);
  EXPECT_EQ(rig.bike->motorInput, 0);
  EXPECT_EQ(rig.bike->brakeInput, 1);
  EXPECT_LT(rig.body->velocity().magnitude(), before - 5);
}

TEST_F(PlayerVehicleScenario, TheHandbrakeKeyLocksTheCarsRearWheels) {
  testing::CarRig rig = testing::MakeCar({0, 0.2f, 0}, [](testing::CarRig& r) {
    r.root->tag = "Player";
    r.car->controllable = true;
    r.root->AddComponent<PlayerControl>()->inputType = PlayerControl::InputTypes::Desktop;
  });
  Input::InjectKey(KeyCode::W, true);
  Seconds(3);
  Input::InjectKey(KeyCode::W, false);
  Input::InjectKey(KeyCode::Space, true);
  Seconds(0.3f);
  EXPECT_EQ(rig.car->handbrakeInput, 1);
  EXPECT_GT(rig.rl.wheel->brakeTorque, 0);
  EXPECT_GT(rig.rr.wheel->brakeTorque, 0);
  EXPECT_NEAR(BehindBy(*rig.root->transform()), follow->chaseDistance(), 0.5f);
}

}  // namespace
}  // namespace apex
