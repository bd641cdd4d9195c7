// What the game reads from Input over frames, fed through injection.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/input/sdl_input.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Injects keys, controller input, touches, mouse and acceleration into the static Input state,
// steps frames and checks what the game would read. The fixture loads one settings document, and
// the expected numbers follow from its sensitivity, gravity and dead zone values together with
// this frame length. Injections wait for the next frame, so a test injects, calls Frame and then
// reads. The sensor test at the end uses no fixture and passes raw readings straight to the
// conversion function.
constexpr float kFrame = 0.05f;

class InputTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Input::Reset();
    // Pedals and Drive are each defined twice on purpose: entries with the same name are separate
    // sources for one value. Inverting triggerleft lets the two triggers share Pedals with
    // opposite signs.
    Json settings = Json::parse(R"({"axes": [
      {"name": "Steer", "positiveKey": "RightArrow", "negativeKey": "LeftArrow",
       "altPositiveKey": "D", "altNegativeKey": "A", "gravity": 2, "sensitivity": 4},
      {"name": "SnapSteer", "positiveKey": "RightArrow", "negativeKey": "LeftArrow",
       "gravity": 2, "sensitivity": 4, "snap": true},
      {"name": "Stick", "gamepadAxis": "leftx", "deadZone": 0.2},
      {"name": "StickUp", "gamepadAxis": "lefty", "deadZone": 0.2, "invert": true},
      {"name": "Pedals", "gamepadAxis": "triggerright", "deadZone": 0.1},
      {"name": "Pedals", "gamepadAxis": "triggerleft", "deadZone": 0.1, "invert": true},
      {"name": "Drive", "positiveKey": "UpArrow", "negativeKey": "DownArrow", "gravity": 3,
       "sensitivity": 3},
      {"name": "Drive", "gamepadAxis": "lefty", "deadZone": 0.2, "invert": true},
      {"name": "Fire", "positiveKey": "Space", "altPositiveKey": "LeftControl",
       "gamepadButton": "b", "gravity": 1000, "sensitivity": 1000}
    ]})");
    Status loaded = Input::LoadSettings(settings, "test.json");
    ASSERT_TRUE(loaded) << loaded.error();
  }
  void TearDown() override {
    Input::Reset();
    RuntimeTest::TearDown();
  }
  // At 0.05 s a key axis with sensitivity 4 rises by 0.2 per frame, and one with gravity 2 falls
  // by 0.1. Changing kFrame changes the expected ramps in the tests below.
  void Frame() { StepFrames(1, kFrame); }
};

TEST_F(InputTest, KeysRampBySensitivityAndFallByGravity) {
  // Sensitivity 4 and gravity 2 per second, over 0.05 s frames.
  Input::InjectKey(KeyCode::RightArrow, true);
  // Five steps of 0.2 reach 1, and the sixth frame shows that the value is capped there. The raw
  // value follows the key at once, without the ramp.
  for (float expected : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
    Frame();
    EXPECT_NEAR(Input::GetAxis("Steer"), expected, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Steer"), 1);
  }
  Input::InjectKey(KeyCode::RightArrow, false);
  for (float expected : {0.9f, 0.8f, 0.7f}) {
    Frame();
    EXPECT_NEAR(Input::GetAxis("Steer"), expected, 1e-5f);
    EXPECT_EQ(Input::GetAxisRaw("Steer"), 0);
  }
  // Takes the axis from 0.7 to 0 without a frame in between, where gravity alone would need seven
  // more.
  Input::ResetInputAxes();
  EXPECT_EQ(Input::GetAxis("Steer"), 0);
}

TEST_F(InputTest, SnapJumpsThroughZeroOnAReversal) {
  Input::InjectKey(KeyCode::RightArrow, true);
  for (int i = 0; i < 3; ++i) Frame();  // 0.6 on both
  Input::InjectKey(KeyCode::RightArrow, false);
  Input::InjectKey(KeyCode::LeftArrow, true);
  Frame();
  // Both axes stand at 0.6 when the direction turns. Steer moves by its sensitivity, 0.6 - 0.2 =
  // 0.4, while snap drops to 0 first and then takes the same step to -0.2.
  EXPECT_NEAR(Input::GetAxis("Steer"), 0.4f, 1e-5f);       // ramps across
  EXPECT_NEAR(Input::GetAxis("SnapSteer"), -0.2f, 1e-5f);  // from 0 at once
}

TEST_F(InputTest, OppositeKeysCancelAndAltKeysCount) {
  Input::InjectKey(KeyCode::D, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Steer"), 1);
  Input::InjectKey(KeyCode::LeftArrow, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Steer"), 0);
  // D alone brought the axis to 0.2. With D and LeftArrow both down the target is 0, so it falls
  // by 2 * 0.05 = 0.1, and the alternative key of one side cancels the main key of the other.
  EXPECT_NEAR(Input::GetAxis("Steer"), 0.1f, 1e-5f);  // falls by gravity while both are held
}

TEST_F(InputTest, ControllerAxesHonourDeadZoneAndInvert) {
  struct Case {
    const char* axis;
    float value;
    const char* name;
    float expected;
  };
  // The part beyond the dead zone is stretched back to the full range: 0.6 on a stick gives (0.6 -
  // 0.2) / (1 - 0.2) = 0.5, and 0.55 on a trigger gives 0.45 / 0.9 = 0.5. A value exactly on the
  // edge, as -0.2, still reads 0. A trigger has no negative side: -1 reads 0 and is not inverted
  // to 1.
  for (auto [axis, value, name, expected] : {Case{"leftx", 0.15f, "Stick", 0},
                                             {"leftx", -0.2f, "Stick", 0},
                                             {"leftx", 0.6f, "Stick", 0.5f},
                                             {"leftx", -1, "Stick", -1},
                                             {"leftx", 7, "Stick", 1},  // beyond the range: clamped
                                             {"lefty", 0.6f, "StickUp", -0.5f},
                                             {"triggerright", 0.55f, "Pedals", 0.5f},
                                             {"triggerleft", 1, "Pedals", -1},
                                             {"triggerleft", -1, "Pedals", 0}}) {
    // Clears the injected values but keeps the loaded axes. Without it 0.55 left on triggerright
    // could win the shared name Pedals in the last row.
    Input::Reset();
    Input::InjectControllerAxis(axis, value);
    Frame();
    EXPECT_NEAR(Input::GetAxis(name), expected, 1e-5f) << axis << " " << value;
    // The raw value equals the smoothed one because controller axes skip the sensitivity and
    // gravity ramp.
    EXPECT_NEAR(Input::GetAxisRaw(name), expected, 1e-5f) << axis << " " << value;
  }
}

TEST_F(InputTest, KeyboardAndControllerFeedOneNameAndTheFurtherWins) {
  Input::InjectKey(KeyCode::UpArrow, true);
  Input::InjectControllerAxis("lefty", 0.52f);  // pulled back: -0.4 after the dead zone
  Frame();
  EXPECT_NEAR(Input::GetAxis("Drive"), -0.4f, 1e-5f);  // keys only reached 0.15 yet
  for (int i = 0; i < 4; ++i) Frame();
  // Five frames of 3 * 0.05 bring the keys to 0.75, which is now further from 0 than the stick's
  // -0.4. The larger magnitude is taken with its sign and the sources are not summed.
  EXPECT_NEAR(Input::GetAxis("Drive"), 0.75f, 1e-5f);
  Input::InjectControllerAxis("lefty", -1);
  Frame();
  // The keys are at 0.9 in this sixth frame, so the 1 comes from the inverted stick.
  EXPECT_NEAR(Input::GetAxis("Drive"), 1, 1e-5f);
  // Both triggers pressed: the stronger one shows.
  Input::InjectControllerAxis("triggerright", 0.3f);
  Input::InjectControllerAxis("triggerleft", 0.8f);
  Frame();
  // triggerright gives 0.2 / 0.9 and triggerleft -(0.7 / 0.9). A sum would read about -0.56.
  EXPECT_NEAR(Input::GetAxis("Pedals"), -(0.7f / 0.9f), 1e-5f);
}

TEST_F(InputTest, EdgesLastExactlyOneFrame) {
  Input::InjectKey(KeyCode::Space, true);
  struct Step {
    bool held, down, up;
  };
  // Holds the key, the button bound to it and anyKeyDown to the same edges. The frame number is
  // printed on failure, since the checks of several frames share these lines.
  auto check = [](Step s, int frame) {
    EXPECT_EQ(Input::GetKey(KeyCode::Space), s.held) << frame;
    EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), s.down) << frame;
    EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), s.up) << frame;
    EXPECT_EQ(Input::GetButton("Fire"), s.held) << frame;
    EXPECT_EQ(Input::GetButtonDown("Fire"), s.down) << frame;
    EXPECT_EQ(Input::GetButtonUp("Fire"), s.up) << frame;
    EXPECT_EQ(Input::anyKeyDown(), s.down) << frame;
  };
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));  // not before the next frame
  Frame();
  check({true, true, false}, 1);
  Frame();
  check({true, false, false}, 2);
  EXPECT_TRUE(Input::anyKey());
  Input::InjectKey(KeyCode::Space, false);
  Frame();
  check({false, false, true}, 3);
  Frame();
  check({false, false, false}, 4);
  EXPECT_FALSE(Input::anyKey());

  // Pressed and released between two frames: both edges show in the one frame.
  Input::InjectKey(KeyCode::Space, true);
  Input::InjectKey(KeyCode::Space, false);
  Frame();
  // The key is already up when the frame begins, so held is false although the down edge is
  // reported.
  check({false, true, true}, 5);
  Frame();
  check({false, false, false}, 6);
}

TEST_F(InputTest, ControllerButtonsAreButtonsAndJoystickKeys) {
  Input::InjectControllerButton("b", true);
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire"));
  EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton1));
  EXPECT_TRUE(Input::anyKey());
  Frame();
  // Sensitivity 1000 would move the axis by 50 in one frame. Capped at 1, it acts as an on/off
  // value.
  EXPECT_NEAR(Input::GetAxis("Fire"), 1, 1e-5f);
  EXPECT_FALSE(Input::GetButtonDown("Fire"));
  Input::InjectControllerButton("b", false);
  Frame();
  EXPECT_TRUE(Input::GetButtonUp("Fire"));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::JoystickButton1));

  struct Case {
    const char* button;
    KeyCode key;
  };
  for (auto [button, key] : {Case{"a", KeyCode::JoystickButton0},
                             {"y", KeyCode::JoystickButton3},
                             {"leftshoulder", KeyCode::JoystickButton4},
                             {"back", KeyCode::JoystickButton6},
                             {"start", KeyCode::JoystickButton7},
                             {"dpleft", KeyCode::JoystickButton12},
                             {"paddle4", KeyCode::JoystickButton19}}) {
    // The release injected at the end of a pass takes effect in the next pass's frame, together
    // with the next button's press. The check looks at one key's down edge, so that overlap does
    // no harm. Most of these buttons are bound to no axis, which shows that joystick keys work
    // without settings.
    Input::InjectControllerButton(button, true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(key)) << button;
    Input::InjectControllerButton(button, false);
  }
}

TEST_F(InputTest, UnknownNamesAreReportedOnceAndReadAsNothing) {
  EXPECT_EQ(Input::GetAxis("Throttle"), 0);
  EXPECT_FALSE(Input::GetButton("Throttle"));
  EXPECT_FALSE(Input::GetButtonDown("Throttle"));
  // Three reads through three different getters add up to one log line, so a name polled each
  // frame does not flood the log.
  EXPECT_EQ(log.Count("Input: axis or button \"Throttle\" is not defined in the input settings"),
            1);
  Input::InjectControllerAxis("leftz", 1);
  Input::InjectControllerButton("turbo", true);
  // Read before the frame step: a bad name is reported by the inject call itself, and the frame
  // that follows sees no key.
  EXPECT_TRUE(log.Contains("Input: unknown controller axis \"leftz\"", LogLevel::Error));
  EXPECT_TRUE(log.Contains("Input: unknown controller button \"turbo\"", LogLevel::Error));
  Frame();
  EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, FingersGoThroughTheirPhases) {
  Input::InjectTouch(3, {100, 200}, TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  // Nothing was injected for this finger since the last frame, so a finger still down turns
  // Stationary by itself.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::InjectTouch(3, {110, 190}, TouchPhase::Moved);
  Input::InjectTouch(5, {500, 500}, TouchPhase::Began);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(110, 190));
  // The delta is taken from the last position: 110 - 100 and 190 - 200.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -10));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Input::InjectTouch(3, {110, 190}, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  // An ended finger stays listed for one frame and is then removed, which moves finger 5 from
  // index 1 to 0. Follow a finger by fingerId, not by index.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(7).fingerId, 0);  // out of range: a default touch

  // A tap inside one frame: Began on this frame, Ended on the next.
  Input::InjectTouch(9, {1, 1}, TouchPhase::Began);
  Input::InjectTouch(9, {1, 1}, TouchPhase::Ended);
  Frame();
  // Index 1, because finger 5 is still down at index 0. The Ended phase is held back a frame so
  // that a reader polling once per frame sees both phases.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, WheelNotchesCountForTheFrameTheyWereTurnedIn) {
  Input::InjectMouseScroll({0, 1});
  Input::InjectMouseScroll({0, 2});
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3)) << "the turns of one frame add up";
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

TEST_F(InputTest, TheMouseStandsInForOneFinger) {
  Input::InjectMousePosition({40, 60});
  Frame();
  // Moving the pointer makes no touch until the left button is down.
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vector3(40, 60, 0));
  Input::InjectKey(KeyCode::Mouse0, true);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::InjectMousePosition({50, 60});
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 0));
  // A real finger takes over from the pointer.
  Input::InjectTouch(1, {5, 5}, TouchPhase::Began);
  Frame();
  // The left button is still held here, so a count of 1 means that the pointer's touch is dropped
  // and not listed beside the finger.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  Input::InjectTouch(1, {5, 5}, TouchPhase::Canceled);
  // Released in the same frame as the finger is canceled. Were the button still down, the pointer
  // could stand in again and the final count would not have to be 0.
  Input::InjectKey(KeyCode::Mouse0, false);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, AccelerationHoldsTheLastReading) {
  EXPECT_EQ(Input::acceleration(), Vector3(0, 0, 0));
  Input::InjectAcceleration({0.3f, -0.9f, -0.1f});
  Frame();
  // The second frame brings no new reading, and the value stays, unlike wheel turns, which are
  // gone after one frame.
  Frame();
  EXPECT_EQ(Input::acceleration(), Vector3(0.3f, -0.9f, -0.1f));
  EXPECT_TRUE(Input::GetJoystickNames().empty());
}

TEST(SdlInputTest, SensorReadingsBecomeGravityAlongTheScreenAsShown) {
  using Turn = SdlInput::ScreenTurn;
  const float g = 9.80665f;
  // The device's right edge lowered by 30 degrees from upright, as SDL reports it (the push
  // away from the earth along the device's portrait axes), and lying flat face up.
  const float s30 = 0.5f, c30 = 0.8660254f;
  // sdl is in m/s² along the device's axes, while expected is in units of g along the axes of the
  // picture.
  struct Case {
    const char* what;
    float sdl[3];
    Turn turn;
    Vector3 expected;
  };
  for (const Case& c : {
           Case{"flat, face up", {0, 0, g}, Turn::Portrait, {0, 0, -1}},
           Case{"upright", {0, g, 0}, Turn::Portrait, {0, -1, 0}},
           Case{"portrait, right edge down", {-s30 * g, c30 * g, 0}, Turn::Portrait,
                {s30, -c30, 0}},
           // Landscape with the device's right edge at the top: the picture's right edge is
           // the device's bottom; lowering it raises the device's top.
           Case{"landscape, right of the picture down", {c30 * g, s30 * g, 0}, Turn::Landscape,
                {s30, -c30, 0}},
           Case{"flipped landscape, right of the picture down", {-c30 * g, -s30 * g, 0},
                Turn::LandscapeFlipped, {s30, -c30, 0}},
           Case{"upside down, right of the picture down", {s30 * g, -c30 * g, 0},
                Turn::PortraitFlipped, {s30, -c30, 0}},
       }) {
    SCOPED_TRACE(c.what);
    // The reading is negated and divided by g, then turned with the screen. In Portrait (-0.5g,
    // 0.866g) gives (0.5, -0.866). In Landscape the picture's x comes from the device's y and its
    // y from the negated x, so (0.866g, 0.5g) gives the same result.
    Vector3 got = SdlInput::ScreenAcceleration(c.sdl, c.turn);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
  }
}

}  // namespace
}  // namespace apex
