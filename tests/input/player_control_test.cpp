// The player's controls: keyboard, gamepad and touch/tilt paths into the vehicle input interface,
// pause and respawn requests, auto acceleration and the start-up checks.
#include "input/player_control.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "input/mobile_control_manager.h"
#include "input/player_input_fixture.h"
#include "input/ui_button.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex {
namespace {

using Type = PlayerControl::InputTypes;

// Checks the path from raw input to the vehicle: tests inject keys, gamepad state, tilt or touch
// button values, run frames, and read the resulting motor, brake, steer, handbrake and nitro from
// the vehicle. Table-driven tests state the outcome as one row of these values and share a single
// comparison helper. Further fixtures add a touch panel, or a running race for pause and respawn
// requests. Injected input is shared state, so tests that loop over injected rows reset it between
// them. Apart from the test for a missing input manager, the manager is made before the vehicle
// that depends on it.
struct Sent {
  float motor, brake, steer, handbrake;
  bool nitro;
};

// The handbrake is a separate argument because callers read it from the car itself, not through
// the VehicleController passed as `v`. Analogue values may differ by 1e-4 to absorb rounding from
// per-frame ramps; nitro must match exactly.
void ExpectSent(const VehicleController& v, const Sent& want, float handbrake) {
  EXPECT_NEAR(v.motorInput, want.motor, 1e-4f);
  EXPECT_NEAR(v.brakeInput, want.brake, 1e-4f);
  EXPECT_NEAR(v.steerInput, want.steer, 1e-4f);
  EXPECT_NEAR(handbrake, want.handbrake, 1e-4f);
  EXPECT_EQ(v.usingNitro, want.nitro);
}

class PlayerControlTest : public testing::PlayerInputTest {};

TEST_F(PlayerControlTest, KeyboardKeysMapThroughTheNamedAxes) {
  MakeManager();
  Vehicle v = MakeVehicle(true, Type::Desktop);
  // Vertical ramps at 3 per second: 4 frames of 0.05 s of DownArrow read -0.6.
  struct Case {
    std::vector<KeyCode> keys;
    int frames;
    Sent sent;
  };
  // At 3 per second a 0.05 s frame adds 0.15, so a held key reaches 1 on the seventh frame and 20
  // frames are ample. The four-frame DownArrow row stops part-way, at 4 x 0.15 = 0.6, and shows
  // that a negative vertical value arrives as a positive brake with no motor.
  const std::vector<Case> cases = {
      {{KeyCode::UpArrow}, 20, {1, 0, 0, 0, false}},
      {{KeyCode::W}, 20, {1, 0, 0, 0, false}},
      {{KeyCode::DownArrow}, 4, {0, 0.6f, 0, 0, false}},
      {{KeyCode::S, KeyCode::D}, 20, {0, 1, 1, 0, false}},
      {{KeyCode::LeftArrow}, 20, {0, 0, -1, 0, false}},
      {{KeyCode::A, KeyCode::UpArrow}, 20, {1, 0, -1, 0, false}},
      {{KeyCode::Space}, 2, {0, 0, 0, 1, false}},
      {{KeyCode::LeftShift, KeyCode::UpArrow}, 20, {1, 0, 0, 0, true}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    // Each row needs released keys and a ramp that starts from zero: the DownArrow row expects 0.6
    // after four frames although the row before it ended at full throttle.
    Input::Reset();
    for (KeyCode k : cases[c].keys) Input::InjectKey(k, true);
    Frame(cases[c].frames);
    ExpectSent(*v.car, cases[c].sent, v.car->handbrakeInput);
  }
}

TEST_F(PlayerControlTest, GamepadAxesAndButtonsMapAndBrakeCancelsThrottle) {
  InputManager* m = MakeManager();
  Vehicle v = MakeVehicle(true, Type::Desktop);
  struct Case {
    std::vector<std::pair<const char*, float>> axes;
    std::vector<const char*> buttons;
    Sent sent;  ///< brake -1: the value the "LT" axis reads
  };
  const std::vector<Case> cases = {
      {{{"triggerright", 1}}, {}, {1, 0, 0, 0, false}},
      {{{"triggerright", 0.5f}, {"triggerleft", 0.5f}}, {}, {0, -1, 0, 0, false}},
      {{{"leftx", -1}}, {}, {0, 0, -1, 0, false}},
      {{{"leftx", 1}, {"triggerright", 1}}, {"b"}, {1, 0, 1, 1, false}},
      {{}, {"a"}, {0, 0, 0, 0, true}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    Input::Reset();
    for (auto [axis, value] : cases[c].axes) Input::InjectControllerAxis(axis, value);
    for (const char* b : cases[c].buttons) Input::InjectControllerButton(b, true);
    // One frame is enough, since gamepad values are not ramped like keys; in the first row this
    // same frame also switches the device.
    Frame();
    ASSERT_EQ(m->inputDevice, InputManager::InputDevice::XboxController);
    Sent want = cases[c].sent;
    // The -1 is a marker, not an expected value. What a half-pressed trigger reads depends on its
    // dead zone, so the row takes the axis reading and only demands that it exceeds 0.4.
    if (want.brake < 0) {
      want.brake = Input::GetAxis("LT");
      EXPECT_GT(want.brake, 0.4f);  // half pressed, past the trigger's dead zone
    }
    ExpectSent(*v.car, want, v.car->handbrakeInput);
  }
}

TEST_F(PlayerControlTest, TheCarGetsTheHandbrakeAndTheMotorbikeTheRest) {
  MakeManager();
  Vehicle car = MakeVehicle(true, Type::Desktop);
  Vehicle bike = MakeVehicle(false, Type::Desktop);
  Input::InjectKey(KeyCode::Space, true);
  Input::InjectKey(KeyCode::RightArrow, true);
  Input::InjectKey(KeyCode::LeftShift, true);
  Frame(20);
  EXPECT_EQ(car.car->handbrakeInput, 1);
  // Both vehicles read the same injected keys. Steering and nitro are checked on each through the
  // common controller, while the handbrake is read from the car alone.
  for (const Vehicle* v : {&car, &bike}) {
    EXPECT_EQ(v->controller()->steerInput, 1);
    EXPECT_TRUE(v->controller()->usingNitro);
  }
}

// The bundled steering keys ramp in while held, jump through zero on a counter-steer, come back
// to the middle quickly when let go, and ease with speed; the stick keeps its full range.
TEST_F(PlayerControlTest, SteeringKeysRampSnapBackAndEaseWithSpeedButNotTheStick) {
  InputManager* m = MakeManager();
  // With detection off, injected input cannot change the device, so the keyboard part and the
  // stick part below are selected purely by assignment.
  m->autoDetectInputDevice = false;
  Vehicle v = MakeVehicle(false, Type::Desktop);
  Input::InjectKey(KeyCode::LeftArrow, true);
  Frame(3);  // 0.15 s
  float early = v.bike->steerInput;
  EXPECT_LT(early, -0.15f);
  EXPECT_GT(early, -0.5f);
  Frame(17);
  EXPECT_EQ(v.bike->steerInput, -1);
  // Counter-steer: Right pressed as Left is let go starts from zero at once, not from -1.
  Input::InjectKey(KeyCode::LeftArrow, false);
  Input::InjectKey(KeyCode::RightArrow, true);
  Frame();
  EXPECT_GT(v.bike->steerInput, 0);
  Frame(19);
  Input::InjectKey(KeyCode::RightArrow, false);
  Frame(5);  // 0.25 s after letting go
  EXPECT_EQ(v.bike->steerInput, 0);

  // With an easing speed of 10 units/s, a held key at 20 units/s steers a fifth as much.
  auto* body = v.root->AddComponent<Rigidbody>();
  body->useGravity = false;
  v.bike->rigid = body;
  v.bike->downforce = 0;  // only the speed matters here
  v.control->keyboardSteerEaseSpeed = 10;
  Input::InjectKey(KeyCode::RightArrow, true);
  for (int i = 0; i < 20; ++i) {
    // The speed is set again before each frame, so that the easing sees 20 units/s throughout,
    // whatever the simulation does to the body in between.
    body->SetVelocity({0, 0, 20});
    Frame();
  }
  EXPECT_NEAR(v.bike->steerInput, 0.2f, 1e-3f);
  Input::InjectKey(KeyCode::RightArrow, false);
  m->inputDevice = InputManager::InputDevice::XboxController;
  Input::InjectControllerAxis("leftx", 1);
  // This is the speed at which the held key gave only 0.2; full lock here shows that the easing
  // leaves the stick alone.
  body->SetVelocity({0, 0, 20});
  Frame();
  EXPECT_EQ(v.bike->steerInput, 1);
}

TEST_F(PlayerControlTest, StoredAutoAccelerationGivesFullThrottleUnlessBraking) {
  struct Case {
    const char* stored;  ///< null: no key
    bool autoAcceleration;
  };
  for (auto [stored, expected] : {Case{"Accel", true}, {nullptr, false}, {"Off", false}}) {
    SCOPED_TRACE(stored ? stored : "(missing)");
    Runtime::Get().Reset();
    Input::Reset();
    // A new store for each row matters for the missing-key case, which would otherwise still find
    // "Accel" from the row before. The value is written before the vehicle exists, so it is in
    // place when the controls read it.
    Store::SetMain(Store::OpenMemory());
    if (stored) Store::Main().SetString("AutoAcceleration", stored);
    MakeManager();
    Vehicle v = MakeVehicle(false, Type::Desktop);
    Frame();
    EXPECT_EQ(v.control->autoAcceleration, expected);
    EXPECT_EQ(v.bike->motorInput, expected ? 1 : 0);
    // Only the auto-accelerating row goes on: braking has to take the throttle to 0, and letting
    // go has to bring it back to 1 with no throttle key pressed.
    if (!expected) continue;
    Input::InjectKey(KeyCode::DownArrow, true);
    Frame(20);
    EXPECT_EQ(v.bike->motorInput, 0);
    EXPECT_EQ(v.bike->brakeInput, 1);
    Input::InjectKey(KeyCode::DownArrow, false);
    Frame(20);
    EXPECT_EQ(v.bike->motorInput, 1);
    EXPECT_EQ(v.bike->brakeInput, 0);
  }
}

TEST_F(PlayerControlTest, WithoutAnInputManagerItLogsAndSwitchesItselfOff) {
  Vehicle v = MakeVehicle(true, Type::Desktop);
  // The key is held so that a motor input of 0 at the end proves the controls are off, not merely
  // that nothing was pressed.
  Input::InjectKey(KeyCode::UpArrow, true);
  Frame(10);
  EXPECT_TRUE(
      log.Contains("No Input Manager Found! Please Create an Input Manager by going to "
                   "Window/Trackwright/RaceComponents"));
  EXPECT_FALSE(v.control->enabled());
  EXPECT_EQ(v.car->motorInput, 0);
}

TEST_F(PlayerControlTest, TheTouchPanelIsSetUpOnlyForTheMobilePaths) {
  for (Type type : {Type::Desktop, Type::Mobile, Type::Automatic}) {
    SCOPED_TRACE(static_cast<int>(type));
    Runtime::Get().Reset();
    MakeManager();
    auto* panel = SceneObject::Create("TouchControls")->AddComponent<MobileControlManager>();
    Vehicle v = MakeVehicle(true, type);
    Frame(3);
    // The panel's controls() shows whether it was set up: it stays null for Desktop and holds the
    // player's controls for Mobile and Automatic.
    EXPECT_EQ(panel->controls(), type == Type::Desktop ? nullptr : v.control);
  }
}

class MobileControlTest : public testing::PlayerInputTest {
 protected:
  // The table test also calls this by hand for each row, so it has to build the manager and the
  // panel anew and overwrite both pointers.
  void SetUp() override {
    PlayerInputTest::SetUp();
    manager = MakeManager();
    panel = SceneObject::Create("TouchPanel");
  }

  /// A button on the panel holding `value` (it does not ramp: sensitivity 0).
  Ref<mobile::UIButton> Button(const char* name, float value, bool pressed = false) {
    SceneObject* object = SceneObject::Create(name);
    // As children of the panel, the buttons are hidden and destroyed together with it, which the
    // hidden-panel test relies on.
    object->transform()->SetParent(panel->transform(), false);
    auto* b = object->AddComponent<mobile::UIButton>();
    b->inputSensitivity = 0;
    b->inputValue = value;
    b->buttonPressed = pressed;
    return b;
  }

  InputManager* manager = nullptr;
  SceneObject* panel = nullptr;
};

TEST_F(MobileControlTest, ButtonsAndTiltMapIntoTheVehicle) {
  using Steer = PlayerControl::MobileSteerType;
  // Button steering is right minus left, so the touch row gives 1 - 0.25 = 0.75. Tilt is used
  // instead when TiltToSteer is chosen or a steer button is missing, and it is not clamped: 1.7
  // arrives as 1.7. The AutoAccel row steers by the buttons too, and its brake of 0.5 cuts the
  // throttle from 0.8 to 0.
  struct Case {
    const char* what;
    Steer steerType;
    bool right, left, accelerate, brake, handbrake, nitro;  ///< which buttons exist
    float tilt;
    Sent sent;
  };
  // Button values: right 1, left 0.25, accelerate 0.8, brake 0.5, handbrake 0.6, nitro held.
  const std::vector<Case> cases = {
      {"touch steering",
       Steer::TouchSteer,
       true,
       true,
       true,
       false,
       true,
       true,
       0.3f,
       {0.8f, 0, 0.75f, 0.6f, true}},
      {"tilt wins over steer buttons",
       Steer::TiltToSteer,
       true,
       true,
       true,
       false,
       false,
       false,
       0.3f,
       {0.8f, 0, 0.3f, 0, false}},
      {"one steer button falls back to tilt",
       Steer::TouchSteer,
       true,
       false,
       true,
       false,
       false,
       false,
       -0.4f,
       {0.8f, 0, -0.4f, 0, false}},
      {"a shake passes beyond full lock",
       Steer::TiltToSteer,
       false,
       false,
       true,
       false,
       false,
       false,
       1.7f,
       {0.8f, 0, 1.7f, 0, false}},
      {"brake cancels throttle",
       Steer::AutoAccel,
       true,
       true,
       true,
       true,
       false,
       false,
       0,
       {0, 0.5f, 0.75f, 0, false}},
      {"no buttons at all (desktop)",
       Steer::TouchSteer,
       false,
       false,
       false,
       false,
       false,
       false,
       0.2f,
       {0, 0, 0.2f, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime::Get().Reset();
    Input::Reset();
    // After the runtime reset, `manager` and `panel` still refer to the previous row's objects, so
    // both must be refilled before any button is parented or registered.
    SetUp();
    MobileInput& mi = manager->mobileInput;
    if (c.right) mi.steerRight = Button("Right", 1);
    if (c.left) mi.steerLeft = Button("Left", 0.25f);
    if (c.accelerate) mi.accelerate = Button("Accelerate", 0.8f);
    if (c.brake) mi.brake = Button("Brake", 0.5f);
    if (c.handbrake) mi.handBrake = Button("Handbrake", 0.6f);
    if (c.nitro) mi.nitro = Button("Nitro", 0, true);
    Input::InjectAcceleration({c.tilt, 0, -1});
    Vehicle v = MakeVehicle(true, PlayerControl::InputTypes::Automatic);
    // This test creates no MobileControlManager, which would otherwise set the steer type from the
    // stored layout choice.
    v.control->mobileSteerType = c.steerType;
    Frame(2);
    ExpectSent(*v.car, c.sent, v.car->handbrakeInput);
  }
}

TEST_F(MobileControlTest, LeftAndRightTogetherAtFullValueCancel) {
  manager->mobileInput.steerRight = Button("Right", 1);
  manager->mobileInput.steerLeft = Button("Left", 1);
  Vehicle v = MakeVehicle(false, PlayerControl::InputTypes::Mobile);
  v.control->mobileSteerType = PlayerControl::MobileSteerType::TouchSteer;
  Frame(2);
  EXPECT_EQ(v.bike->steerInput, 0);
}

TEST_F(MobileControlTest, ButtonsOnAHiddenPanelOrDestroyedReadZero) {
  MobileInput& mi = manager->mobileInput;
  mi.steerRight = Button("Right", 1);
  mi.steerLeft = Button("Left", 0);
  mi.accelerate = Button("Accelerate", 1);
  mi.nitro = Button("Nitro", 0, true);
  Input::InjectAcceleration({0.5f, 0, -1});
  Vehicle v = MakeVehicle(true, PlayerControl::InputTypes::Automatic);
  v.control->mobileSteerType = PlayerControl::MobileSteerType::TouchSteer;
  Frame(2);
  ExpectSent(*v.car, {1, 0, 1, 0, true}, v.car->handbrakeInput);

  // Hidden, the buttons' values would stay frozen where the finger left them.
  panel->SetActive(false);
  Frame();
  // The tilt of 0.5 is still injected, yet steering reads 0: a hidden button still exists, so it
  // blocks the fallback to tilt while contributing nothing itself.
  ExpectSent(*v.car, {0, 0, 0, 0, false}, v.car->handbrakeInput);

  // Gone, a steer button no longer exists: steering falls back to tilt.
  Object::Destroy(panel);
  Frame(2);
  // Only steering has a substitute; throttle and nitro stay at zero once their buttons are gone.
  ExpectSent(*v.car, {0, 0, 0.5f, 0, false}, v.car->handbrakeInput);
}

/// A touch panel like the HUD's: the manager on the panel, two inactive layouts below it.
struct TouchPanel {
  MobileControlManager* manager;
  SceneObject* touch;
  SceneObject* tilt;
};

TouchPanel MakeTouchPanel() {
  SceneObject* panel = SceneObject::Create("MobilePanel");
  auto* manager = panel->AddComponent<MobileControlManager>();
  // Builds one layout with a button for each action and leaves it inactive, so that a layout found
  // active later can only have been switched on by the manager.
  auto layout = [&](const char* name,
                    std::initializer_list<mobile::UIButton::ButtonAction> actions) {
    SceneObject* l = SceneObject::Create(name);
    l->transform()->SetParent(panel->transform(), false);
    for (auto action : actions) {
      SceneObject* b = SceneObject::Create(std::string(name) + "Button");
      b->transform()->SetParent(l->transform(), false);
      b->AddComponent<mobile::UIButton>()->buttonAction = action;
    }
    l->SetActive(false);
    return l;
  };
  using A = mobile::UIButton::ButtonAction;
  TouchPanel p{manager, layout("Touch", {A::Accelerate, A::Brake, A::SteerLeft, A::SteerRight}),
               layout("Tilt", {A::Accelerate, A::Brake, A::Nitro})};
  manager->touchPanel = p.touch;
  manager->tiltPanel = p.tilt;
  return p;
}

TEST_F(MobileControlTest, TheChosenLayoutIsRegisteredWhileTheHudHidesThePanel) {
  for (const char* type : {"Touch", "Tilt"}) {
    SCOPED_TRACE(type);
    Runtime::Get().Reset();
    // The choice is stored before the panel and the vehicle are made, so it is available when the
    // controls start and the layout is picked.
    Store::Main().SetString("MobileControlType", type);
    manager = MakeManager();
    TouchPanel p = MakeTouchPanel();
    // The HUD hides the whole panel until the race runs; the player's controls start meanwhile.
    p.manager->gameObject()->SetActive(false);
    Vehicle v = MakeVehicle(true, PlayerControl::InputTypes::Mobile);
    Frame(2);
    bool touch = std::string(type) == "Touch";
    SceneObject* chosen = touch ? p.touch : p.tilt;
    EXPECT_TRUE(chosen->activeSelf());
    EXPECT_FALSE((touch ? p.tilt : p.touch)->activeSelf());
    // Only the touch layout has steer buttons and only the tilt layout has nitro, so these two
    // fields reveal which layout was registered. Accelerate and brake exist in both and are told
    // apart by their parent.
    const MobileInput& mi = manager->mobileInput;
    ASSERT_TRUE(mi.accelerate) << "registered though hidden";
    EXPECT_EQ(mi.accelerate->transform()->parent()->gameObject(), chosen);
    EXPECT_EQ(mi.brake->transform()->parent()->gameObject(), chosen);
    EXPECT_EQ(static_cast<bool>(mi.steerLeft), touch) << "the other layout is left out";
    EXPECT_EQ(static_cast<bool>(mi.nitro), !touch);
    EXPECT_EQ(v.control->mobileSteerType, touch ? PlayerControl::MobileSteerType::TouchSteer
                                                : PlayerControl::MobileSteerType::TiltToSteer);
    // Shown when racing, the registered buttons drive the vehicle.
    p.manager->gameObject()->SetActive(true);
    // An unpressed button ramps back towards 0; sensitivity 0 stops that, so the 0.7 set here is
    // still there when the vehicle is read two frames later.
    manager->mobileInput.accelerate->inputSensitivity = 0;
    manager->mobileInput.accelerate->inputValue = 0.7f;
    Frame(2);
    EXPECT_FLOAT_EQ(v.car->motorInput, 0.7f);
  }
}

TEST_F(MobileControlTest, TouchButtonsRampAtTheirRateInScaledTime) {
  Ref<mobile::UIButton> b = Button("Accelerate", 0);
  // At 1.5 per second a 0.05 s frame moves the value by 0.075: six pressed frames give 0.45, and
  // two released ones take it down to 0.3. At time scale 0 it stands still. The later 20 and 40
  // frames would move it by 1.5 and 3, so they show the limits at 0 and 1.
  b->inputSensitivity = 1.5f;
  b->buttonPressed = true;
  Frame(6);
  EXPECT_NEAR(b->inputValue, 0.45f, 1e-4f);
  b->buttonPressed = false;
  Frame(2);
  EXPECT_NEAR(b->inputValue, 0.3f, 1e-4f);
  Time::timeScale = 0;
  Frame(4);
  EXPECT_NEAR(b->inputValue, 0.3f, 1e-4f);
  Time::timeScale = 1;
  Frame(20);
  EXPECT_EQ(b->inputValue, 0);
  b->buttonPressed = true;
  Frame(40);
  EXPECT_EQ(b->inputValue, 1);
}

// Puts a player into a running race, with one track node recorded as the last one passed; a
// respawn request brings the player back to that node.
class RaceRequestTest : public testing::PlayerInputTest {
 protected:
  void SetUp() override {
    PlayerInputTest::SetUp();
    manager = MakeManager();
    SceneObject* raceObject = SceneObject::Create("Race", false);
    race = raceObject->AddComponent<RaceManager>();
    raceObject->SetActive(true);
    node = SceneObject::Create("Node 3")->transform();
    node->SetPosition({10, 0, 20});
    player = MakeVehicle(false, PlayerControl::InputTypes::Desktop);
    player.root->AddComponent<Statistics>()->lastPassedNode = node;
    // This frame lets start-up code run first; the race state is forced to Racing afterwards so
    // that start-up cannot overwrite it.
    Frame();
    race->raceStarted = true;
    race->_raceState = RaceManager::RaceState::Racing;
  }

  /// Frames in which the racer was put back on the node, out of `frames`.
  int RespawnsOver(int frames) {
    int respawns = 0;
    for (int f = 0; f < frames; ++f) {
      // The player is moved far away before each frame, so being near the node afterwards can only
      // mean a respawn in that frame. The point compared lies 0.1 above the node, where a respawn
      // puts the racer. Counting frame by frame separates one respawn per press from one per held
      // frame.
      player.root->transform()->SetPosition({100, 0, 100});
      Frame();
      if (Vector3::Distance(player.root->transform()->position(), {10, 0.1f, 20}) < 1e-3f)
        ++respawns;
    }
    return respawns;
  }

  InputManager* manager = nullptr;
  RaceManager* race = nullptr;
  Transform* node = nullptr;
  Vehicle player;
};

TEST_F(RaceRequestTest, KeyboardRespawnsOnThePressAndTheGamepadEveryFrameHeld) {
  Input::InjectKey(KeyCode::Return, true);
  EXPECT_EQ(RespawnsOver(5), 1);
  Input::InjectKey(KeyCode::Return, false);
  Frame();

  Input::InjectControllerButton("y", true);
  // All five frames count, including the first, because the switch to the gamepad takes effect
  // before the controls read the button in that frame.
  EXPECT_EQ(RespawnsOver(5), 5);
  EXPECT_EQ(manager->inputDevice, InputManager::InputDevice::XboxController);
}

TEST_F(RaceRequestTest, TheRespawnKeyIsASettingOfTheScene) {
  manager->keyboardInput.respawnKey = KeyCode::R;
  Input::InjectKey(KeyCode::Return, true);
  // Return has no effect once the key is R. The R press then counts once, although it is held for
  // both frames.
  EXPECT_EQ(RespawnsOver(2), 0);
  Input::InjectKey(KeyCode::Return, false);
  Input::InjectKey(KeyCode::R, true);
  EXPECT_EQ(RespawnsOver(2), 1);
}

TEST_F(RaceRequestTest, PauseTogglesOnThePauseKeyAndTheStartButton) {
  struct Press {
    bool gamepad;
    RaceManager::RaceState after;
  };
  // The rows build on each other: Escape pauses, a second Escape resumes, and the start button
  // pauses again. The second press arrives at time scale 0, so requests have to be handled while
  // paused too.
  for (auto [gamepad, after] : {Press{false, RaceManager::RaceState::Paused},
                                {false, RaceManager::RaceState::Racing},
                                {true, RaceManager::RaceState::Paused}}) {
    if (gamepad)
      Input::InjectControllerButton("start", true);
    else
      Input::InjectKey(KeyCode::Escape, true);
    Frame(3);  // held: one toggle on the press
    EXPECT_EQ(race->_raceState, after);
    EXPECT_EQ(Time::timeScale, after == RaceManager::RaceState::Paused ? 0 : 1);
    // The release and the idle frame make the next row a new press; the race state is deliberately
    // carried over.
    Input::Reset();
    Frame();
  }
}

TEST_F(RaceRequestTest, WithoutARaceRequestsAreIgnored) {
  // The player keeps its controls and last passed node, so the missing race is the only reason for
  // no respawn. The time scale of 1 shows that the pause request was dropped as well.
  Object::Destroy(race->gameObject());
  Frame();
  Input::InjectKey(KeyCode::Escape, true);
  Input::InjectKey(KeyCode::Return, true);
  EXPECT_EQ(RespawnsOver(3), 0);
  EXPECT_EQ(Time::timeScale, 1);
}

}  // namespace
}  // namespace apex
