// The bundled input settings and the messages of refused settings documents.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Loads input settings, from the bundled file or from inline JSON, and checks the axis names, the
// values read through them and the error texts. Input is static state shared between tests, so the
// fixture resets it before and after each one. A load returns a Status that is false on failure
// and then carries the message, and a refused document leaves the axes of the last good load in
// place. Injected input becomes readable after a frame step.
class InputSettingsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Input::Reset();
  }
  void TearDown() override {
    Input::Reset();
    RuntimeTest::TearDown();
  }
};

TEST_F(InputSettingsTest, TheBundledFileDefinesEveryNameTheGameReads) {
  Status loaded = Input::LoadSettingsFile(APEX_TEST_CONTENT_DIR "/settings/input.json");
  ASSERT_TRUE(loaded) << loaded.error();
  // EXPECT keeps the loop going after a failure, so one run names each axis that is absent.
  for (const char* name : {"Vertical", "Horizontal", "Jump", "RT", "LT", "LeftAnalogHorizontal",
                           "LeftAnalogVertical", "RightAnalogHorizontal", "RightAnalogVertical",
                           "Triggers", "A", "B", "Y", "LB", "Start", "Back", "Submit", "Cancel"})
    EXPECT_TRUE(Input::HasAxis(name)) << name;
}

TEST_F(InputSettingsTest, BundledKeysAndControllerReachTheGameNames) {
  ASSERT_TRUE(Input::LoadSettingsFile(APEX_TEST_CONTENT_DIR "/settings/input.json"));
  Input::InjectKey(KeyCode::S, true);      // WASD: back
  Input::InjectKey(KeyCode::Space, true);  // handbrake, at full at once
  Input::InjectKey(KeyCode::Return, true);
  Input::InjectControllerAxis("triggerright", 1);
  Input::InjectControllerAxis("leftx", -0.1f);  // inside the stick's dead zone
  Input::InjectControllerButton("leftshoulder", true);
  // Injected input shows from the next frame on, so this step has to come before the reads. In its
  // 0.1 s Vertical moves by 0.3, a rate of 3 per second, while Jump is already at 1.
  StepFrames(1, 0.1f);
  EXPECT_NEAR(Input::GetAxis("Vertical"), -0.3f, 1e-5f);
  EXPECT_EQ(Input::GetAxis("Jump"), 1);
  EXPECT_TRUE(Input::GetButtonDown("Submit"));
  EXPECT_EQ(Input::GetAxis("RT"), 1);
  EXPECT_EQ(Input::GetAxis("LT"), 0);
  EXPECT_EQ(Input::GetAxis("Triggers"), 1);
  EXPECT_EQ(Input::GetAxis("LeftAnalogHorizontal"), 0);
  EXPECT_TRUE(Input::GetButton("LB"));
  EXPECT_FALSE(Input::GetButton("A"));
}

TEST_F(InputSettingsTest, ABadDocumentIsRefusedWholeWithFileAndPath) {
  // Gives the refused loads something to destroy: if one of them cleared or replaced this list,
  // the checks after the loop would fail.
  ASSERT_TRUE(Input::LoadSettings(Json::parse(R"({"axes": [{"name": "Keep"}]})"), "a.json"));
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "input.json: /: expected object, got array"},
      {"{}", "input.json: /axes: missing list of axes"},
      {R"({"axes": {}})", "input.json: /axes: expected array, got object"},
      {R"({"axes": [], "buttons": []})", "input.json: /buttons: unknown field"},
      {R"({"axes": [{"name": "Ok"}, {"name": "Bad", "gravty": 3}]})",
       "input.json: /axes/1/gravty: unknown field"},
      {R"({"axes": [{"name": "Bad", "positiveKey": "Enter"}]})",
       "input.json: /axes/0/positiveKey: unknown value \"Enter\" (expected one of "},
      {R"({"axes": [{"name": "Bad", "gamepadAxis": "LeftX"}]})",
       "input.json: /axes/0/gamepadAxis: unknown value \"LeftX\" (expected one of none, leftx, "
       "lefty, rightx, righty, triggerleft, triggerright)"},
      {R"({"axes": [{"name": "Bad", "sensitivity": "fast"}]})",
       "input.json: /axes/0/sensitivity: expected number, got string \"fast\""},
      {R"({"axes": [{"positiveKey": "A"}]})", "input.json: /axes/0/name: every axis needs a name"},
      {R"({"axes": [{"name": "Bad", "gravity": -1}]})",
       "input.json: /axes/0/gravity: must not be negative"},
      {R"({"axes": [{"name": "Bad", "deadZone": 1}]})",
       "input.json: /axes/0/deadZone: must be in 0..<1"},
  };
  for (const Case& c : cases) {
    Status s = Input::LoadSettings(Json::parse(c.json), "input.json");
    ASSERT_FALSE(s) << c.json;
    // With start position 0, rfind can match only at index 0, which makes this a prefix test. The
    // "Enter" row relies on that to stop before the list of key names.
    EXPECT_EQ(s.error().rfind(c.message, 0), 0u) << s.error();
  }
  // The row with "Ok" ahead of "Bad" matters here: storing axes while still parsing would leave
  // "Ok" behind.
  ASSERT_EQ(Input::axes().size(), 1u);
  EXPECT_EQ(Input::axes()[0].name, "Keep");
}

TEST_F(InputSettingsTest, FileErrorsNameTheFile) {
  Status missing = Input::LoadSettingsFile("/nonexistent/input.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "/nonexistent/input.json: cannot open file");
}

}  // namespace
}  // namespace apex
