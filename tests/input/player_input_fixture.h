// Test fixture for the player's controls: the bundled input settings, an in-memory store and
// code-built vehicles with a PlayerControl.
#pragma once

#include <string>

#include "input/input_manager.h"
#include "input/player_control.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "support/runtime_fixture.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex::testing {

class PlayerInputTest : public RuntimeTest {
 protected:
  static constexpr float kFrame = 0.05f;

  void SetUp() override {
    RuntimeTest::SetUp();
    Input::Reset();
    Time::timeScale = 1;
    Store::SetMain(Store::OpenMemory());
    Status loaded = Input::LoadSettingsFile(APEX_TEST_CONTENT_DIR "/settings/input.json");
    ASSERT_TRUE(loaded) << loaded.error();
  }
  void TearDown() override {
    Input::Reset();
    Time::timeScale = 1;
    RuntimeTest::TearDown();
  }

  void Frame(int n = 1) { StepFrames(n, kFrame); }

  InputManager* MakeManager() {
    return SceneObject::Create("InputManager")->AddComponent<InputManager>();
  }

  /// The player's vehicle: a car or motorbike controller (never controllable here, so the inputs
  /// stay as written) and a PlayerControl of the given type.
  struct Vehicle {
    SceneObject* root = nullptr;
    Car_Controller* car = nullptr;
    Motorbike_Controller* bike = nullptr;
    PlayerControl* control = nullptr;

    VehicleController* controller() const {
      return car ? static_cast<VehicleController*>(car) : bike;
    }
  };
  Vehicle MakeVehicle(bool isCar, PlayerControl::InputTypes type) {
    Vehicle v;
    v.root = SceneObject::Create("Player", false);
    v.root->tag = "Player";
    if (isCar)
      v.car = v.root->AddComponent<Car_Controller>();
    else
      v.bike = v.root->AddComponent<Motorbike_Controller>();
    v.control = v.root->AddComponent<PlayerControl>();
    v.control->inputType = type;
    v.root->SetActive(true);
    return v;
  }
};

}  // namespace apex::testing
