// The input manager: which desktop device is active, what counts as gamepad activity, and
// managers that survive scene loads.
#include "input/input_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/player_input_fixture.h"
#include "input/player_input_types.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/scene_manager.h"

namespace apex {
namespace {

using Device = InputManager::InputDevice;

// Drives the input manager through simulated frames: tests inject raw keys, axes or buttons, run
// frames, then read back the active device and the log. One group builds managers in code and
// checks device switching; the other checks which manager the static instance points to, after
// repeated scene loads and after a second manager is made. Injected input stays in force until it
// is changed or Input::Reset clears it, so a test that moves through several situations releases
// or resets in between.
class InputManagerTest : public testing::PlayerInputTest {};

TEST_F(InputManagerTest, GamepadUseSwitchesToTheControllerAndAKeyPressSwitchesBack) {
  InputManager* m = MakeManager();
  Vehicle v = MakeVehicle(true, PlayerControl::InputTypes::Desktop);
  Frame();
  ASSERT_EQ(m->inputDevice, Device::Keyboard);

  // The switch is made before the player's controls read the device in the same frame.
  Input::InjectControllerAxis("leftx", 0.6f);
  Frame();
  EXPECT_EQ(m->inputDevice, Device::XboxController);
  EXPECT_TRUE(log.Contains("Switched to Controller input"));
  // The expected steer is read from the axis instead of being 0.6, because dead-zone handling may
  // change the raw stick value. The 0.4 bound then makes sure that the two are not equal merely
  // because both are zero.
  EXPECT_NEAR(v.car->steerInput, Input::GetAxis("LeftAnalogHorizontal"), 1e-6f);
  EXPECT_GT(v.car->steerInput, 0.4f);

  // Idle gamepad, no key: the controller stays.
  Input::InjectControllerAxis("leftx", 0);
  Frame(3);
  EXPECT_EQ(m->inputDevice, Device::XboxController);

  // A key held over from before does not count; a new press does.
  Input::InjectKey(KeyCode::UpArrow, true);
  Frame();
  EXPECT_EQ(m->inputDevice, Device::Keyboard);
  EXPECT_TRUE(log.Contains("Switched to Keyboard input"));
  // The throttle axis ramps while the key is held, so the exact 1 below needs these extra frames.
  Frame(20);
  EXPECT_EQ(v.car->motorInput, 1);
}

TEST_F(InputManagerTest, GamepadActivityWinsOverAKeyInTheSameFrame) {
  InputManager* m = MakeManager();
  m->inputDevice = Device::XboxController;
  Input::InjectControllerButton("a", true);
  Input::InjectKey(KeyCode::W, true);
  Frame();
  EXPECT_EQ(m->inputDevice, Device::XboxController);

  // A mouse button counts like a key.
  Input::Reset();
  Frame();
  Input::InjectKey(KeyCode::Mouse0, true);
  Frame();
  EXPECT_EQ(m->inputDevice, Device::Keyboard);
}

TEST_F(InputManagerTest, WithAutoDetectOffTheConfiguredDeviceStays) {
  for (Device configured : {Device::Keyboard, Device::XboxController}) {
    Input::Reset();
    InputManager* m = MakeManager();
    m->autoDetectInputDevice = false;
    m->inputDevice = configured;
    // The trigger would select the controller and the later key press the keyboard, so whichever
    // device is configured, one of the two inputs argues against it.
    Input::InjectControllerAxis("triggerright", 1);
    Frame();
    Input::InjectControllerAxis("triggerright", 0);
    Input::InjectKey(KeyCode::Space, true);
    Frame();
    EXPECT_EQ(m->inputDevice, configured);
    Object::Destroy(m->gameObject());
  }
  EXPECT_FALSE(log.Contains("Switched to"));
}

TEST_F(InputManagerTest, WhatCountsAsGamepadActivity) {
  InputManager* m = MakeManager();
  struct Case {
    const char* axis;  ///< null: a button
    const char* name;
    float value;
    bool active;
  };
  const std::vector<Case> cases = {
      {nullptr, "a", 1, true},        {nullptr, "start", 1, true},
      {nullptr, "dpup", 1, true},     {nullptr, "paddle4", 1, true},
      {"axis", "lefty", 0.5f, true},  {"axis", "rightx", -0.5f, true},
      {"axis", "righty", 0.5f, true}, {"axis", "triggerleft", 0.5f, true},
      {"axis", "leftx", 0.1f, false},  // inside the stick's dead zone
      {nullptr, "guide", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input::Reset();
    // `axis` only marks the kind of input; the name injected is always `name`. For buttons any
    // nonzero value means pressed, so the "guide" row with 0 injects a released button.
    if (c.axis)
      Input::InjectControllerAxis(c.name, c.value);
    else
      Input::InjectControllerButton(c.name, c.value != 0);
    Frame();
    // The detection is asked directly because inputDevice stays on the controller once a row has
    // switched it, which would hide the inactive rows.
    EXPECT_EQ(m->DetectControllerInput(), c.active);
  }
}

class SurvivingManagerTest : public testing::PlayerInputTest {
 protected:
  void SetUp() override {
    PlayerInputTest::SetUp();
    RegisterPlayerInputTypes();
    Content::SetUserRoot(APEX_INPUT_TEST_CONTENT_DIR);
    Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
    Content::Clear();
    ContentSceneLoader::Install();
  }
  void TearDown() override {
    Content::SetUserRoot("");
    Content::Clear();
    PlayerInputTest::TearDown();
  }
};

TEST_F(SurvivingManagerTest, EachReloadLeavesExactlyOneManagerTheNewest) {
  // The first load has no earlier manager to replace; only the second and third can show that an
  // old one was left behind.
  for (int load = 1; load <= 3; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(SceneManager::LoadScene("InputReload"));
    Frame(2);
    std::vector<InputManager*> managers = Object::FindObjectsOfType<InputManager>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(InputManager::instance.get(), managers[0]);
    EXPECT_EQ(managers[0]->gameObject()->scene(), &Runtime::Get().persistentScene());
    // Key settings made by the scene: respawn on R, switch camera on C, look back on B.
    EXPECT_EQ(managers[0]->keyboardInput.respawnKey, KeyCode::R);
    EXPECT_EQ(managers[0]->keyboardInput.switchCamera, KeyCode::C);
    EXPECT_EQ(managers[0]->keyboardInput.cameraLookBACK, KeyCode::B);
    EXPECT_EQ(managers[0]->keyboardInput.nitroKey, KeyCode::LeftShift);
  }
}

// No scene load happens here: the second manager takes over `instance`, but the first is neither
// destroyed nor disabled, hence the count of 2.
TEST_F(SurvivingManagerTest, AnEarlierManagerOfTheSameSceneIsOnlyReplaced) {
  InputManager* first = MakeManager();
  InputManager* second = MakeManager();
  Frame();
  EXPECT_EQ(InputManager::instance.get(), second);
  EXPECT_EQ(Object::FindObjectsOfType<InputManager>().size(), 2u);
  EXPECT_TRUE(first->isActiveAndEnabled());
}

}  // namespace
}  // namespace apex
