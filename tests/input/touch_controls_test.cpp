// The race HUD's touch controls on a bundled track: the layout follows the stored control type,
// injected pointers (two fingers at once) and an injected accelerometer drive the player's
// vehicle, and the respawn, camera and pause buttons act.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera_manager.h"
#include "camera/player_camera.h"
#include "hud/race_ui.h"
#include "input/input_manager.h"
#include "input/mobile_control_manager.h"
#include "input/player_control.h"
#include "input/ui_button.h"
#include "platform/core/layers.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"
#include "race/race_manager.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

using RaceState = RaceManager::RaceState;

// Drives the touch controls from the stored choice to the vehicle. A test puts its choice in the
// store through Load, which brings up the scene and fills race, bike and control, so Load has to
// come before any of those is read and before RunUntilRacing. Pointers then go to UIEventSystem
// and tilt goes to Input, and stepped frames carry both to the bike's motor, brake and steer
// values, where the tests read the outcome. Input, UIEventSystem, the store and the screen size
// are shared static state, so it is set up and put back around the tests.
class TouchControlsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_TRUE(testing::UseBundledContent());
    Store::Main().SetString("PlayerVehicle", "RoadBike");
    Store::Main().SetInt("Opponents", 1);
    Input::Reset();
    UIEventSystem::Reset();
  }
  void TearDown() override {
    // The scene goes first, while the bundled content it was loaded from is still in place, and
    // the base class closes down last.
    Runtime::Get().Reset();
    Input::Reset();
    UIEventSystem::Reset();
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }
  /// Loads Coastline with the stored control choice and runs it up to the spawn.
  void Load(const char* inputType, const char* controlType) {
    // A null leaves its key as it is, so a test of the defaults has to clear the store beforehand.
    // Both keys are written before the scene loads, because the layout is settled by the time the
    // two frames below have run.
    if (inputType) Store::Main().SetString("InputType", inputType);
    if (controlType) Store::Main().SetString("MobileControlType", controlType);
    ASSERT_TRUE(SceneManager::LoadScene("Coastline"));
    StepFrames(2);
    race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    SceneObject* player = SceneObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    bike = player->GetComponent<Motorbike_Controller>();
    control = player->GetComponent<PlayerControl>();
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(control, nullptr);
  }
  void RunUntilRacing() {
    // Gives up after 900 single frames, so a countdown that never ends fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 60 * 15 && !race->raceStarted; ++i) StepFrames(1);
    ASSERT_TRUE(race->raceStarted);
  }
  static SceneObject* Layout(const char* name) {
    MobileControlManager* panel = MobileControlManager::instance;
    if (!panel) return nullptr;
    // Any name other than TouchLayout gives the tilt panel. Null means that no panel manager
    // exists.
    return std::string(name) == "TouchLayout" ? panel->touchPanel.get() : panel->tiltPanel.get();
  }
  /// The screen point at the centre of a control of the shown layout.
  static Vector2 Centre(const std::string& layout, const char* button) {
    // A missing control fails the test here and yields the point (0, 0), so the caller goes on
    // without following a null pointer.
    SceneObject* o = SceneObject::Find("HUD/MobilePanel/" + layout + "/" + button);
    EXPECT_NE(o, nullptr) << button;
    return o ? o->GetComponent<UIRect>()->ScreenRect().center() : Vector2{};
  }
  // Press and release come with no frame between them, under the same finger number.
  static void Tap(const Vector2& at, int finger) {
    UIEventSystem::PointerDown(at, finger);
    UIEventSystem::PointerUp(at, finger);
  }
  // Borrowed from the loaded scene. A test that resets the runtime has to call Load again before
  // it uses them.
  RaceManager* race = nullptr;
  Motorbike_Controller* bike = nullptr;
  PlayerControl* control = nullptr;
};

TEST_F(TouchControlsTest, TheStoredChoiceSetsTheLayoutAndRegistersItsButtons) {
  struct Case {
    const char* what;
    const char* inputType;
    const char* controlType;
    const char* shown;  ///< the layout shown, or null for the keyboard
    PlayerControl::MobileSteerType steer;
  };
  using Steer = PlayerControl::MobileSteerType;
  for (Case c :
       {Case{"keyboard by default", nullptr, nullptr, nullptr, Steer::TiltToSteer},
        Case{"touch, no type stored yet", "Mobile", nullptr, "TouchLayout", Steer::TouchSteer},
        Case{"tilt", "Mobile", "Tilt", "TiltLayout", Steer::TiltToSteer},
        Case{"automatic runs the touch path", "Automatic", "Touch", "TouchLayout",
             Steer::TouchSteer}}) {
    SCOPED_TRACE(c.what);
    Runtime::Get().Reset();
    // Load writes only the keys it is given, so the choices of the previous case would otherwise
    // carry over into one that passes null. The vehicle is set again because this clears it too.
    Store::Main().DeleteAll();
    Store::Main().SetString("PlayerVehicle", "RoadBike");
    Load(c.inputType, c.controlType);
    // This holds in the keyboard case as well: Touch is stored although neither layout is shown.
    EXPECT_EQ(Store::Main().GetString("MobileControlType"), c.controlType ? c.controlType : "Touch")
        << "the panel stores Touch when nothing is chosen";
    SceneObject* touch = Layout("TouchLayout");
    SceneObject* tilt = Layout("TiltLayout");
    ASSERT_NE(touch, nullptr);
    ASSERT_NE(tilt, nullptr);
    // With a null layout the left side of the && is already false, so both panels are expected to
    // be inactive and no string is built from null.
    EXPECT_EQ(touch->activeSelf(), c.shown && std::string(c.shown) == "TouchLayout");
    EXPECT_EQ(tilt->activeSelf(), c.shown && std::string(c.shown) == "TiltLayout");
    EXPECT_EQ(control->mobileSteerType, c.steer);
    const MobileInput& mi = InputManager::instance->mobileInput;
    if (!c.shown) {
      EXPECT_FALSE(mi.accelerate);
      continue;
    }
    ASSERT_TRUE(mi.accelerate);
    // Both layouts have a throttle button, so the parent's name is what tells that the one
    // registered belongs to the shown layout.
    EXPECT_EQ(mi.accelerate->transform()->parent()->gameObject()->name, c.shown);
    EXPECT_TRUE(mi.brake && mi.nitro && mi.handBrake);
    // The tilt layout has to leave both steer slots empty, while pedals, nitro and handbrake are
    // registered in either layout.
    bool steerButtons = std::string(c.shown) == "TouchLayout";
    EXPECT_EQ(static_cast<bool>(mi.steerLeft), steerButtons);
    EXPECT_EQ(static_cast<bool>(mi.steerRight), steerButtons);
  }
}

TEST_F(TouchControlsTest, TwoFingersHoldThrottleAndSteeringAndTheClickButtonsAct) {
  Load("Mobile", "Touch");
  RunUntilRacing();
  ASSERT_NE(SceneObject::Find("HUD/MobilePanel"), nullptr) << "shown while racing";
  UIEventSystem::PointerDown(Centre("TouchLayout", "Accelerate"), 1);
  UIEventSystem::PointerDown(Centre("TouchLayout", "SteerRight"), 2);
  RunSeconds(0.2f);
  // 0.2 s at 2.5 per second gives 0.5; the tolerance of 0.05 is worth 0.02 s of ramp.
  EXPECT_NEAR(bike->motorInput, 0.5f, 0.05f) << "the throttle ramps at its rate (2.5 / s)";
  RunSeconds(0.6f);
  // After 0.8 s in all the ramp alone would reach 2.0, so an exact 1 shows that it stops at full
  // throttle.
  EXPECT_EQ(bike->motorInput, 1);
  EXPECT_EQ(bike->steerInput, 1);
  // The steering finger slides off and lifts elsewhere: the button still lets go.
  UIEventSystem::PointerUp({5, 5}, 2);
  // Leaves time for the steering to return to the centre. The release was matched by finger number
  // 2, not by its position.
  RunSeconds(0.5f);
  EXPECT_EQ(bike->steerInput, 0);
  EXPECT_EQ(bike->motorInput, 1) << "the other finger still holds the throttle";
  UIEventSystem::PointerDown(Centre("TouchLayout", "Brake"), 3);
  // Finger 1 is still on the throttle here, so the zero below comes from the brake and not from a
  // release.
  StepFrames(2);
  EXPECT_EQ(bike->motorInput, 0) << "braking cancels the throttle";
  EXPECT_GT(bike->brakeInput, 0);
  UIEventSystem::PointerUp({0, 0}, 3);
  UIEventSystem::PointerUp({0, 0}, 1);
  RunSeconds(0.5f);
  EXPECT_EQ(bike->motorInput, 0);
  EXPECT_EQ(bike->brakeInput, 0);

  PlayerCamera* camera = Object::FindObjectOfType<PlayerCamera>();
  ASSERT_NE(camera, nullptr);
  int viewpoint = camera->viewpointIndex();
  // The viewpoint is compared with no frame stepped in between, so the tap has to act within the
  // pointer calls themselves.
  Tap(Centre("TouchLayout", "Camera"), 4);
  EXPECT_NE(camera->viewpointIndex(), viewpoint);

  RunSeconds(2);  // past the respawn's own start-up wait
  SceneObject* player = control->gameObject();
  Tap(Centre("TouchLayout", "Respawn"), 5);
  StepFrames(2);
  // The layer is read from the vehicle's first child, not from its root object.
  EXPECT_EQ(player->transform()->GetChild(0)->gameObject()->layer(),
            Layers::NameToLayer("IgnoreCollision"))
      << "a respawned racer passes through the others for a moment";

  Tap(Centre("TouchLayout", "Pause"), 6);
  EXPECT_EQ(race->_raceState, RaceState::Paused);
  // The panel hides while paused; the pause panel's own button resumes.
  race->PauseRace();
  EXPECT_EQ(race->_raceState, RaceState::Racing);
}

TEST_F(TouchControlsTest, TiltSteersFromTheAccelerometerEvenWithSteerButtonsInTheScene) {
  Load("Mobile", "Tilt");
  RunUntilRacing();
  // The x component is the steering value: 0.45 has to arrive as 0.45. Half a second of throttle
  // at 2.5 per second is also more than enough to reach full.
  Input::InjectAcceleration({0.45f, 0, -0.9f});
  UIEventSystem::PointerDown(Centre("TiltLayout", "Accelerate"), 1);
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(bike->steerInput, 0.45f);
  EXPECT_GT(bike->motorInput, 0.9f);
  // A reading beyond -1 would show up as -1 if anything on the way limited it to the range of the
  // steer buttons.
  Input::InjectAcceleration({-1.3f, 0, -0.5f});
  StepFrames(2);
  EXPECT_FLOAT_EQ(bike->steerInput, -1.3f) << "passed on unscaled";
  UIEventSystem::PointerUp({0, 0}, 1);
}

// With on-screen controls the minimap moves up to the top, where no button of either layout and
// none of the HUD's read-outs covers it: on a wide screen, an old square one and a tall phone.
// Without them it keeps its place in the lower left.
TEST_F(TouchControlsTest, NoButtonCoversTheMinimapAtCommonScreenShapes) {
  struct Shape {
    const char* name;
    int width, height;
  };
  const Shape shapes[] = {{"16:9", 1920, 1080}, {"4:3", 1024, 768}, {"19.5:9", 2340, 1080}};
  // The comparisons are strict, so two rectangles that only share an edge do not count as
  // overlapping.
  auto overlap = [](const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
           b.yMin() < a.yMax();
  };
  auto screenRect = [](const std::string& path) {
    SceneObject* o = SceneObject::Find("HUD/" + path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<UIRect>()->ScreenRect() : Rect{};
  };
  // The screen size is static and outlives the runtime resets in the loop, so it is kept here and
  // put back after the last shape.
  const int width = Screen::width, height = Screen::height;
  for (const char* type : {"Touch", "Tilt"}) {
    SCOPED_TRACE(type);
    Runtime::Get().Reset();
    Load("Mobile", type);
    RunUntilRacing();
    const std::string layout = std::string(type) + "Layout";
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(shape.name);
      // The race keeps running while the size changes. One frame has to pass before the rectangles
      // are read, so that they belong to the new shape.
      Screen::width = shape.width;
      Screen::height = shape.height;
      StepFrames(1);
      ASSERT_NE(CameraManager::instance, nullptr);
      Camera* minimap = CameraManager::instance->minimapCamera.get();
      ASSERT_NE(minimap, nullptr);
      const Rect map = minimap->pixelRect();
      // The least width follows the screen height: more than 162 pixels at 1080 and more than
      // 115.2 at 768.
      EXPECT_GT(map.width, shape.height * 0.15f) << "still big enough to read";
      EXPECT_NEAR(map.width, map.height, 1.0f) << "square";
      int buttons = 0;
      for (Transform* child : Layout(layout.c_str())->transform()->children()) {
        const std::string name = child->gameObject()->name;
        const Rect button = screenRect("MobilePanel/" + layout + "/" + name);
        EXPECT_FALSE(overlap(map, button)) << name;
        ++buttons;
      }
      // Without a least count, a layout with no children would pass the overlap check above
      // without testing anything.
      EXPECT_GE(buttons, 7);
      for (const char* readout : {"RacePanel/Rank", "RacePanel/Lap", "RacePanel/Standings",
                                  "RacePanel/CurrentLapTime", "RacePanel/TotalTime",
                                  "RacePanel/Speedometer", "RacePanel/PauseButton"})
        EXPECT_FALSE(overlap(map, screenRect(readout))) << readout;
      // The countdown's last word shows in the middle while the map is already up: "GO!" is
      // about 300 canvas units wide.
      const float scale = Canvas::ScaleFactorFor({1920, 1080}, 0.5f);
      // The word is centred, so half its width, 150 units, lies left of the middle. With a scale
      // of 1 on a 1920 pixel wide screen, the map has to end before pixel 810.
      EXPECT_LT(map.xMax(), shape.width * 0.5f - 150 * scale) << "clear of \"GO!\"";
    }
  }
  Screen::width = width;
  Screen::height = height;

  Runtime::Get().Reset();
  // Removes the Mobile choice stored by the loop, so that the two nulls passed to Load mean the
  // keyboard.
  Store::Main().DeleteAll();
  Store::Main().SetString("PlayerVehicle", "RoadBike");
  Load(nullptr, nullptr);
  RunUntilRacing();
  EXPECT_FLOAT_EQ(CameraManager::instance->minimapCamera->rect.x, 0.02f) << "keyboard: lower left";
}

TEST_F(TouchControlsTest, TheControlsHelpListsTheOnScreenButtonsOnThePausePanel) {
  struct Case {
    const char* controlType;
    const char* actions;   ///< the start of the list
    const char* controls;  ///< the start of its second column
  };
  // The columns are matched line by line: the second opens with an empty line beside the ON SCREEN
  // heading, which puts "<" next to "Steer left" and GAS next to Throttle.
  for (Case c : {Case{"Touch", "ON SCREEN\nSteer left\nSteer right\nHandbrake\nThrottle\n",
                      "\n<\n>\nHANDBRAKE\nGAS\n"},
                 Case{"Tilt", "ON SCREEN\nSteer\n", "\nTilt the device\n"}}) {
    SCOPED_TRACE(c.controlType);
    Runtime::Get().Reset();
    Load("Mobile", c.controlType);
    RaceUI* hud = RaceUI::instance;
    ASSERT_NE(hud, nullptr);
    Transform* counting = hud->racePanel->transform()->Find("ControlsHelp");
    ASSERT_NE(counting, nullptr);
    // Steps by hand instead of calling RunUntilRacing, because the help has to stay hidden on
    // every frame of the countdown and not just at its end.
    for (int i = 0; i < 60 * 15 && !race->raceStarted; ++i) {
      StepFrames(1);
      ASSERT_FALSE(counting->gameObject()->activeSelf()) << "it would cover the steer buttons";
    }
    hud->PauseResume();
    StepFrames(1);
    Transform* paused = hud->pausePanel->transform()->Find("ControlsHelp");
    ASSERT_NE(paused, nullptr);
    auto text = [&](const char* column) {
      return paused->Find(column)->gameObject()->GetComponent<UIText>()->text;
    };
    // A reverse search limited to position 0 gives 0 only when the text starts with the expected
    // lines, so whatever follows them is free to change.
    EXPECT_EQ(text("Actions").rfind(c.actions, 0), 0u) << text("Actions");
    EXPECT_EQ(text("Controls").rfind(c.controls, 0), 0u) << text("Controls");
    EXPECT_NE(text("Actions").find("Pause"), std::string::npos) << text("Actions");
    // The same call that paused the race undoes it before the next case resets the runtime.
    hud->PauseResume();
  }
}

}  // namespace
}  // namespace apex
