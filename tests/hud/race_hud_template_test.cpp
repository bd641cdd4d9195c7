// The bundled HUD template: it loads, every widget the HUD knows is wired, every button calls a
// HUD operation, everything lies on the 1920 x 1080 reference canvas, and the panels follow a race.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hud/framerate_counter.h"
#include "hud/hud_fixture.h"
#include "hud/hud_types.h"
#include "hud/race_ui.h"
#include "input/player_input_types.h"
#include "input/ui_button.h"
#include "platform/content/resources.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_methods.h"
#include "platform/ui/ui_rect.h"

namespace apex {
namespace {

constexpr const char* kTemplate = "templates/hud/race_hud";

// Each test calls MakeRace first and LoadHud second, so the HUD copy starts up with a race already
// in the scene. LoadHud fills `root` and `hud`; Child and the checks read the copy through these
// two, never the template itself.
class RaceHudTemplateTest : public testing::HudTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, and both registrations come before any LoadHud call, because the
    // template holds components of these types.
    HudTest::SetUp();
    RegisterHudTypes();
    RegisterPlayerInputTypes();  // the touch controls
  }
  /// A copy of the template in the running scene.
  RaceUI* LoadHud() {
    SceneObject* source = Resources::LoadTemplate(kTemplate);
    // Turns each error logged up to this point into a test failure carrying its text, so a
    // template that loads but complains fails too. The failure is not fatal and the load goes on.
    for (const LogEntry& e : log.entries())
      if (e.level == LogLevel::Error) ADD_FAILURE() << e.text;
    // Leaves `root` null; the caller's ASSERT_NE on the result then ends the test before Child
    // could follow it.
    if (!source) return nullptr;
    root = Object::Instantiate(source);
    hud = root->GetComponent<RaceUI>();
    return hud;
  }
  // The path is relative to the HUD's root, with slashes between the levels. A path that leads
  // nowhere gives null. LoadHud must have succeeded before.
  SceneObject* Child(const std::string& path) const {
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  SceneObject* root = nullptr;
};

/// JSON pointers of every null value below `j`.
void NullPaths(const Json& j, const std::string& at, std::vector<std::string>& out) {
  // Walks depth first and appends to `out`, building the path on the way down: {"a": [1, null]}
  // with an empty `at` gives "/a/1". Other scalars add nothing.
  if (j.is_null()) {
    out.push_back(at);
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) NullPaths(it.value(), at + "/" + it.key(), out);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) NullPaths(j[i], at + "/" + std::to_string(i), out);
  }
}

TEST_F(RaceHudTemplateTest, LoadsWithEveryWidgetAndPanelTheHudKnowsWired) {
  MakeRace();
  ASSERT_NE(LoadHud(), nullptr);
  for (const LogEntry& e : log.entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;

  std::vector<std::string> nulls, missing;
  // Saving the component turns every unset reference into a null, so the check covers the record's
  // fields without naming them here.
  NullPaths(RaceUI::StaticType().record.Save(hud), "", nulls);
  // Columns a table never writes: the grid shows no times, the standings only position and name.
  const std::regex unused(
      "/startingGrid/[0-9]+/(bestLapTime|totalTime)|"
      "/racingUI/inRaceStandings/[0-9]+/(vehicleName|bestLapTime|totalTime)");
  // The whole path has to match: "/racingUI/inRaceStandings/3/totalTime" is dropped, while
  // "/raceResults/3/totalTime" would stay and fail the test.
  for (const std::string& path : nulls)
    if (!std::regex_match(path, unused)) missing.push_back(path);
  // The 3-D speed and gear texts are on the vehicles and found by name while racing.
  EXPECT_EQ(missing, (std::vector<std::string>{"/vehicleUI/gearText3D", "/vehicleUI/speedText3D"}));
  EXPECT_EQ(hud->startingGrid.size(), 8u);
  EXPECT_EQ(hud->raceResults.size(), 8u);
  ASSERT_EQ(hud->racingUI.inRaceStandings.size(), 8u);

  // Position and name of a row must share one parent, and the eight parents must differ. Two rows
  // under one parent would leave fewer than eight entries in the set.
  std::set<SceneObject*> containers;
  for (const RaceUI::RacerInfoUI& row : hud->racingUI.inRaceStandings) {
    SceneObject* container = row.position->transform()->parent()->gameObject();
    EXPECT_EQ(row.name->transform()->parent()->gameObject(), container);
    containers.insert(container);
  }
  EXPECT_EQ(containers.size(), 8u) << "each standing row is shown and hidden on its own";

  SceneObject* fps = Child("FPS");
  ASSERT_NE(fps, nullptr);
  EXPECT_NE(fps->GetComponent<FramerateCounter>(), nullptr);
  EXPECT_NE(fps->GetComponent<UIText>(), nullptr);
  EXPECT_EQ(hud->menuScene, "Menu");
}

TEST_F(RaceHudTemplateTest, EveryButtonCallsAnOperationOfThisHud) {
  MakeRace();
  ASSERT_NE(LoadHud(), nullptr);
  // The argument takes in buttons under hidden panels; the race panel, for one, is hidden right
  // after loading.
  std::vector<UIButton*> buttons = root->GetComponentsInChildren<UIButton>(true);
  std::set<std::string> methods;
  for (UIButton* button : buttons) {
    SCOPED_TRACE(button->name());
    // The touch layouts' respawn, camera and pause buttons are wired by the touch panel.
    if (button->GetComponent<mobile::UIButton>()) {
      EXPECT_TRUE(button->onClick.bindings.empty());
      continue;
    }
    // The results' report button is wired by the race's report view when the race starts.
    if (button->gameObject()->name == "ReportButton") {
      EXPECT_TRUE(button->onClick.bindings.empty());
      continue;
    }
    // Fatal, because the next line reads the first binding.
    ASSERT_EQ(button->onClick.bindings.size(), 1u);
    const UIBinding& b = button->onClick.bindings[0];
    // The target has to be the copy's own component: a binding still pointing at the template
    // would act on an object outside the scene.
    EXPECT_EQ(b.target.get(), hud);
    EXPECT_NE(UIMethods::Find(*hud, b.method), nullptr) << b.method;
    methods.insert(b.method);
  }
  // The set folds repeats, as when the race panel's pause button and the pause panel's resume
  // button both call PauseResume. Comparing whole sets catches a lost operation as well as an
  // added one. The names are the ones UIMethods::Find resolves, so their spelling has to match
  // exactly.
  EXPECT_EQ(methods, (std::set<std::string>{"Exit", "PauseResume", "Restart", "StartCountDown",
                                            "ViewReplay", "PauseReplay", "AdjustPlaybackSpeed",
                                            "RestartReplay", "ExitReplay",
                                            "SwicthBetweenReplayCameras"}));
}

TEST_F(RaceHudTemplateTest, EveryElementLiesOnTheReferenceCanvas) {
  // Both sides are two thirds of the reference canvas (1280/1920 = 720/1080), so the shape is the
  // same while the pixel size differs. The rectangles are still expected in canvas units.
  Screen::width = 1280;
  Screen::height = 720;
  MakeRace();
  ASSERT_NE(LoadHud(), nullptr);
  for (UIRect* rect : root->GetComponentsInChildren<UIRect>(true)) {
    SCOPED_TRACE(rect->name());
    Rect r = rect->CanvasRect();
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    // The hundredth of a unit absorbs float rounding for elements that touch an edge.
    EXPECT_GE(r.x, -0.01f);
    EXPECT_GE(r.y, -0.01f);
    EXPECT_LE(r.x + r.width, 1920.01f);
    EXPECT_LE(r.y + r.height, 1080.01f);
  }
}

TEST_F(RaceHudTemplateTest, ButtonsDriveTheRaceAndThePanelsFollow) {
  MakeRace();
  ASSERT_NE(LoadHud(), nullptr);
  EXPECT_TRUE(hud->startingGridPanel->activeSelf());
  EXPECT_FALSE(hud->racePanel->activeSelf());
  EXPECT_NEAR(hud->screenFade->color.a, 1, 0.02f) << "the scene fades in from black";
  EXPECT_FALSE(Child("RacePanel/FinishImage")->activeSelf());
  EXPECT_FALSE(hud->racingUI.wrongwayImage->enabled());

  // No frame is stepped between the switch and the checks: the panels must follow within the call
  // itself.
  race->SwitchRaceState(RaceState::Racing);
  EXPECT_TRUE(hud->racePanel->activeSelf());
  EXPECT_TRUE(hud->mobilepanel->activeSelf());
  ASSERT_TRUE(Child("RacePanel/PauseButton")->GetComponent<UIButton>()->Click());
  EXPECT_EQ(race->_raceState, RaceState::Paused);
  EXPECT_TRUE(hud->pausePanel->activeSelf());
  ASSERT_TRUE(Child("PausePanel/ResumeButton")->GetComponent<UIButton>()->Click());
  EXPECT_EQ(race->_raceState, RaceState::Racing);

  race->SwitchRaceState(RaceState::Complete);
  EXPECT_TRUE(hud->raceCompletePanel->activeSelf());
  EXPECT_TRUE(hud->raceResultsPanel->activeSelf());
  EXPECT_FALSE(hud->driftResultsPanel->activeSelf());
  ASSERT_TRUE(Child("RaceCompletePanel/RestartButton")->GetComponent<UIButton>()->Click());
  // Time runs before the loads are read, so a restart that reaches the loader after a delay still
  // counts. Exactly one load is expected.
  RunSeconds(1.2f);
  EXPECT_EQ(loader->loads, (std::vector<std::string>{"Untitled"}));
}

}  // namespace
}  // namespace apex
