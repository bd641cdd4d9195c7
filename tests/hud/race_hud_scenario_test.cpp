// Headless races with the bundled HUD: the starting grid and its start button, the countdown, the
// live standings, the finish display, the results as racers come in, and the fail panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_fixture.h"
#include "hud/hud_types.h"
#include "input/player_input_types.h"
#include "hud/race_ui.h"
#include "input/input_manager.h"
#include "platform/content/resources.h"
#include "platform/input/input.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_event_system.h"

namespace apex {
namespace {

class RaceHudScenarioTest : public testing::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    RegisterHudTypes();
    RegisterPlayerInputTypes();  // the touch controls
  }
  /// The scene's race with the player starting from slot 1 and the opponents in list order.
  testing::RaceScene& Prepare(RaceType type, float playerSpeed, const std::vector<float>& others) {
    testing::RaceScene& s = MakeScene();
    s.UseVehicles(playerSpeed, others);
    s.race->_raceType = type;
    s.race->totalRacers = static_cast<int>(others.size()) + 1;
    s.race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    s.race->playerStartRank = 1;
    s.race->_aiSpawnType = RaceManager::AISpawnType::Order;
    return s;
  }
  /// Starts the race scene with the HUD, woken after the race controller as in a loaded scene.
  void Begin(testing::RaceScene& s) {
    s.Begin();
    SceneObject* source = Resources::LoadTemplate("templates/hud/race_hud");
    ASSERT_NE(source, nullptr);
    root = Object::Instantiate(source);
    hud = root->GetComponent<RaceUI>();
  }
  UIButton* Button(const std::string& path) const {
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<UIButton>() : nullptr;
  }
  /// Visible objects directly under the race panel.
  std::vector<std::string> RacePanelShows() const {
    std::vector<std::string> names;
    for (Transform* child : hud->racePanel->transform()->children())
      if (child->gameObject()->activeSelf()) names.push_back(child->gameObject()->name);
    return names;
  }
  SceneObject* root = nullptr;
};

TEST_F(RaceHudScenarioTest, ACircuitRaceFromTheGridToTheResults) {
  testing::RaceScene& s = Prepare(RaceType::Circuit, 19, {20, 17});
  s.race->totalLaps = 2;
  s.race->showStartingGrid = true;
  s.race->raceRewards = {{1000, "", ""}, {500, "", ""}, {250, "", ""}};
  Begin(s);
  StepFrames(10);

  // The grid waits for its button; its rows name the racers in grid order.
  EXPECT_TRUE(hud->startingGridPanel->activeSelf());
  EXPECT_FALSE(hud->racePanel->activeSelf());
  for (size_t i = 0; i < 3; ++i) {
    Statistics* racer = s.ranks->racerRanks[i].racer->GetComponent<Statistics>();
    EXPECT_EQ(hud->startingGrid[i].name->text, racer->racerDetails.racerName);
    EXPECT_EQ(hud->startingGrid[i].position->text, std::to_string(racer->rank));
  }
  EXPECT_EQ(hud->startingGrid[3].name->text, "");

  ASSERT_TRUE(Button("StartingGridPanel/StartButton")->Click());
  EXPECT_TRUE(hud->racePanel->activeSelf());
  EXPECT_TRUE(hud->mobilepanel->activeSelf());
  std::vector<std::string> countdown;
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::string& now = hud->racingUI.countdown->text;
        if (countdown.empty() || countdown.back() != now) countdown.push_back(now);
        return s.race->raceStarted;
      },
      10));
  RunSeconds(1.5f);
  countdown.push_back(hud->racingUI.countdown->text);
  EXPECT_EQ(countdown, (std::vector<std::string>{"", "3", "2", "1", "GO!", ""}));

  // Racing: three standing rows, the player's in green, and the read-outs.
  Statistics* player = testing::RaceScene::Player();
  RunSeconds(2);
  const auto& rows = hud->racingUI.inRaceStandings;
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].position->transform()->parent()->gameObject()->activeSelf(), i < 3) << i;
  int greenRows = 0;
  for (size_t i = 0; i < 3; ++i)
    if (rows[i].name->color == Color::green()) {
      ++greenRows;
      EXPECT_EQ(rows[i].name->text, player->racerDetails.racerName);
    }
  EXPECT_EQ(greenRows, 1);
  EXPECT_EQ(hud->racingUI.rank->text, "Pos " + std::to_string(player->rank) + "/3");
  EXPECT_EQ(hud->racingUI.lap->text, "Lap 1/2");
  EXPECT_EQ(hud->racingUI.currentLapTime->text, "Current " + player->currentLapTime);

  // The player's finish: the race panel is down to the finished text and the banner.
  ASSERT_TRUE(RunUntil([&] { return s.race->raceCompleted; }, 90));
  StepFrames(1);
  EXPECT_EQ(RacePanelShows(), (std::vector<std::string>{"FinishedText", "FinishImage"}));
  EXPECT_EQ(player->rank, 2);
  EXPECT_EQ(hud->rewardTexts.rewardCurrency->text, "You won : 500 Cr");

  // Three seconds later the results; the slowest racer is still out there.
  RunSeconds(3.1f);
  EXPECT_TRUE(hud->raceCompletePanel->activeSelf());
  EXPECT_FALSE(hud->racePanel->activeSelf());
  EXPECT_EQ(hud->raceResults[1].name->text, player->racerDetails.racerName);
  EXPECT_EQ(hud->raceResults[1].totalTime->text, player->totalRaceTime);
  EXPECT_EQ(hud->raceResults[2].totalTime->text, "Running...");
  Statistics* last = s.ranks->racerRanks[2].racer->GetComponent<Statistics>();
  ASSERT_TRUE(RunUntil([&] { return last->finishedRace; }, 30));
  StepFrames(1);
  EXPECT_EQ(hud->raceResults[2].totalTime->text, last->totalRaceTime);
  EXPECT_NE(hud->raceResults[2].bestLapTime->text, "--:--:--");
}

TEST_F(RaceHudScenarioTest, TheSlowestPlayerIsKnockedOutOntoTheFailPanel) {
  testing::RaceScene& s = Prepare(RaceType::LapKnockout, 15, {20, 19});
  Begin(s);
  ASSERT_TRUE(RunUntil([&] { return s.race->_raceState == RaceState::KnockedOut; }, 60));
  StepFrames(1);
  EXPECT_TRUE(hud->failRacePanel->activeSelf());
  EXPECT_FALSE(hud->racePanel->activeSelf());
  EXPECT_FALSE(hud->mobilepanel->activeSelf());
  EXPECT_EQ(hud->failTitle->text, "KNOCKED OUT");
  EXPECT_EQ(hud->failReason->text, "You were knocked out of the race.");

  ASSERT_TRUE(Button("FailRacePanel/ExitButton")->Click());
  EXPECT_TRUE(log.Contains("No Menu scene; restarting the race instead"));
  RunSeconds(1.2f);
  EXPECT_EQ(loader->loads, (std::vector<std::string>{"Untitled"}));
}

// The controls of the device in use stand in the race panel while the countdown runs and go at
// the release; the pause panel lists them too.
TEST_F(RaceHudScenarioTest, TheControlsShowDuringTheCountdownAndOnThePausePanel) {
  Input::Reset();
  Status loaded = Input::LoadSettingsFile(APEX_TEST_CONTENT_DIR "/settings/input.json");
  ASSERT_TRUE(loaded) << loaded.error();
  auto* manager = SceneObject::Create("InputManager")->AddComponent<InputManager>();
  manager->autoDetectInputDevice = false;
  testing::RaceScene& s = Prepare(RaceType::Circuit, 15, {15});
  s.race->countdownDelay = 1;
  Begin(s);
  Transform* panel = hud->racePanel->transform()->Find("ControlsHelp");
  ASSERT_NE(panel, nullptr);
  auto text = [](Transform* help, const char* column) {
    return help->Find(column)->gameObject()->GetComponent<UIText>()->text;
  };
  StepFrames(30);
  ASSERT_FALSE(s.race->raceStarted);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(text(panel, "Actions").rfind("KEYBOARD\nThrottle\nBrake, reverse\nSteer\n", 0), 0u)
      << text(panel, "Actions");
  EXPECT_EQ(text(panel, "Controls").rfind("\nUp / W\nDown / S\nLeft / A, Right / D\n", 0), 0u)
      << text(panel, "Controls");
  manager->inputDevice = InputManager::InputDevice::XboxController;
  StepFrames(1);
  EXPECT_EQ(text(panel, "Actions").rfind("CONTROLLER\n", 0), 0u);
  EXPECT_EQ(text(panel, "Controls").rfind("\nRight trigger\nLeft trigger\nLeft stick\n", 0), 0u)
      << text(panel, "Controls");

  ASSERT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 10));
  StepFrames(1);
  EXPECT_FALSE(panel->gameObject()->activeSelf());

  hud->PauseResume();
  StepFrames(1);
  Transform* paused = hud->pausePanel->transform()->Find("ControlsHelp");
  ASSERT_NE(paused, nullptr);
  EXPECT_TRUE(paused->gameObject()->activeInHierarchy());
  EXPECT_NE(text(paused, "Controls").find("Start"), std::string::npos) << text(paused, "Controls");
  hud->PauseResume();
  Input::Reset();
}

// Keyboard or pad alone: each panel with buttons takes the focus on its first one, the arrows
// move it and Enter presses it, from the grid through the pause panel to the results' Exit.
TEST_F(RaceHudScenarioTest, TheKeysPressEveryPanelFromTheGridToTheResultsExit) {
  testing::RaceScene& s = Prepare(RaceType::Circuit, 19, {17});
  s.race->totalLaps = 1;
  s.race->showStartingGrid = true;
  Begin(s);
  StepFrames(2);
  auto focused = [] {
    UISelectable* f = UIEventSystem::selected();
    return f ? f->transform()->parent()->gameObject()->name + "/" + f->gameObject()->name
             : std::string("none");
  };
  EXPECT_EQ(focused(), "StartingGridPanel/StartButton");
  UIEventSystem::Submit();
  StepFrames(1);
  EXPECT_TRUE(hud->racePanel->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 10));

  hud->PauseResume();  // Escape
  StepFrames(1);
  EXPECT_EQ(focused(), "PausePanel/ResumeButton");
  UIEventSystem::Navigate(UIMoveDirection::Down);
  EXPECT_EQ(focused(), "PausePanel/RestartButton");
  UIEventSystem::Navigate(UIMoveDirection::Down);
  EXPECT_EQ(focused(), "PausePanel/ExitButton");
  UIEventSystem::Navigate(UIMoveDirection::Up);
  UIEventSystem::Navigate(UIMoveDirection::Up);
  UIEventSystem::Submit();
  StepFrames(1);
  EXPECT_EQ(s.race->_raceState, RaceState::Racing) << "Resume pressed with Enter";

  ASSERT_TRUE(RunUntil([&] { return hud->raceCompletePanel->activeSelf(); }, 120));
  StepFrames(1);
  EXPECT_EQ(focused(), "RaceCompletePanel/RestartButton");
  UIEventSystem::Navigate(UIMoveDirection::Right);
  EXPECT_EQ(focused(), "RaceCompletePanel/ExitButton");
  UIEventSystem::Submit();
  EXPECT_TRUE(log.Contains("No Menu scene; restarting the race instead"));
}

}  // namespace
}  // namespace apex
