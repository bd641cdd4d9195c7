// Test fixture for HUD tests: a race controller and standings that never spawn, racers made in
// code, a HUD with every widget it knows, and a scene loader that records scene changes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hud/race_ui.h"
#include "platform/core/scene_loader.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "support/race/race_fixture.h"

namespace apex::testing {

/// Scene changes the HUD asks for: the names are recorded and the scenes built empty.
class RecordingSceneLoader : public SceneLoader {
 public:
  std::vector<std::string> known;
  std::vector<std::string> loads;  ///< every scene carried out, in order

  bool Exists(std::string_view name) override {
    return std::find(known.begin(), known.end(), name) != known.end();
  }
  Result<std::unique_ptr<PreparedScene>> Prepare(std::string_view name) override {
    loads.emplace_back(name);
    return std::make_unique<PreparedScene>();
  }
  Status Build(PreparedScene&, Scene&) override { return {}; }
  std::vector<std::string> SceneNames() override { return known; }
};

class HudTest : public RaceTest {
 protected:
  using RaceType = RaceManager::RaceType;
  using RaceState = RaceManager::RaceState;
  using RacerInfoUI = RaceUI::RacerInfoUI;

  void SetUp() override {
    RaceTest::SetUp();
    loader = std::make_shared<RecordingSceneLoader>();
    loader->known = {SceneManager::GetActiveScene().name()};
    Runtime::Get().SetSceneLoader(loader);
  }
  void TearDown() override {
    RaceTest::TearDown();
    Runtime::Get().SetSceneLoader(nullptr);
  }

  /// A race controller and standings on an inactive object: they never spawn or rank, so the
  /// tests write the race state, counts and standings themselves.
  RaceManager* MakeRace(RaceType type = RaceType::Circuit) {
    SceneObject* o = SceneObject::Create("RaceManager", false);
    race = o->AddComponent<RaceManager>();
    ranks = o->AddComponent<RankManager>();
    race->_raceType = type;
    ranks->racerRanks.clear();
    RaceManager::instance = race;
    RankManager::instance = ranks;
    return race;
  }

  /// A racer whose statistics are switched off, so their fields stay as the test writes them.
  Statistics* MakeRacer(const std::string& name, bool isPlayer = false) {
    SceneObject* o = SceneObject::Create(name, false);
    if (isPlayer) o->tag = "Player";
    Statistics* s = o->AddComponent<Statistics>();
    s->SetEnabled(false);
    s->racerDetails.racerName = name + " Rider";
    s->racerDetails.vehicleName = name + " Model";
    o->SetActive(true);
    return s;
  }

  /// The standings, best first; every racer counts as still in the race.
  void SetStandings(const std::vector<Statistics*>& order) {
    ranks->racerRanks.clear();
    for (Statistics* s : order) {
      RankManager::Ranker row;
      row.racer = s ? s->gameObject() : nullptr;
      ranks->racerRanks.push_back(row);
    }
    ranks->totalRacers = ranks->currentRacers = static_cast<int>(order.size());
  }

  SceneObject* Node(const std::string& name, Transform* parent, bool active = true) {
    return SceneObject::CreateIn(SceneManager::GetActiveScene(), name, parent, active);
  }
  UIText* Text(const std::string& name, Transform* parent) {
    return Node(name, parent)->AddComponent<UIText>();
  }
  UIImage* Image(const std::string& name, Transform* parent) {
    return Node(name, parent)->AddComponent<UIImage>();
  }
  /// A table row: its texts in a row object of their own (the row container).
  RacerInfoUI Row(const std::string& name, Transform* parent) {
    Transform* row = Node(name, parent)->transform();
    return {Text(name + "Position", row), Text(name + "Name", row), Text(name + "Vehicle", row),
            Text(name + "BestLap", row), Text(name + "Total", row)};
  }

  /// A HUD with every widget and panel, woken up once it is complete (as a loaded scene wakes).
  RaceUI* MakeHud(int rows = 8, bool fadeOnStart = false) {
    BuildHud(rows, fadeOnStart);
    WakeHud();
    return hud;
  }
  /// The HUD still asleep (its object inactive), to change it before it starts.
  RaceUI* BuildHud(int rows = 8, bool fadeOnStart = false) {
    SceneObject* root = SceneObject::Create("HUD", false);
    Transform* r = root->transform();
    hud = root->AddComponent<RaceUI>();
    hud->fadeOnStart = fadeOnStart;

    hud->startingGridPanel = Node("StartingGridPanel", r);
    for (int i = 0; i < rows; ++i)
      hud->startingGrid.push_back(
          Row("GridRow" + std::to_string(i + 1), hud->startingGridPanel->transform()));

    hud->racePanel = Node("RacePanel", r);
    Transform* panel = hud->racePanel->transform();
    RaceUI::RacingUI& ui = hud->racingUI;
    ui.rank = Text("Rank", panel);
    ui.lap = Text("Lap", panel);
    ui.currentLapTime = Text("CurrentLapTime", panel);
    ui.previousLapTime = Text("PreviousLapTime", panel);
    ui.bestLapTime = Text("BestLapTime", panel);
    ui.totalTime = Text("TotalTime", panel);
    ui.countdown = Text("Countdown", panel);
    ui.raceInfo = Text("RaceInfo", panel);
    ui.finishedText = Text("FinishedText", panel);
    ui.FinishImage = Image("FinishImage", panel);
    ui.FinishImage->gameObject()->SetActive(false);
    Transform* standings = Node("Standings", panel)->transform();
    for (int i = 0; i < rows; ++i)
      ui.inRaceStandings.push_back(Row("Standing" + std::to_string(i + 1), standings));
    ui.wrongwayText = Text("WrongWayText", panel);
    ui.wrongwayImage = Image("WrongWayImage", panel);
    RaceUI::VehicleUI& v = hud->vehicleUI;
    v.currentSpeed = Text("Speed", panel);
    v.currentGear = Text("Gear", panel);
    v.nitroBar = Image("NitroBar", panel);
    v.needle = Node("Needle", panel)->transform();
    RaceUI::DriftingUI& d = hud->driftUI;
    d.driftPanel = Node("DriftPanel", panel);
    Transform* drift = d.driftPanel->transform();
    d.totalDriftPoints = Text("TotalDriftPoints", drift);
    d.currentDriftPoints = Text("CurrentDriftPoints", drift);
    d.driftMultiplier = Text("DriftMultiplier", drift);
    d.driftStatus = Text("DriftStatus", drift);
    d.goldPoints = Text("GoldPoints", drift);
    d.silverPoints = Text("SilverPoints", drift);
    d.bronzePoints = Text("BronzePoints", drift);

    hud->pausePanel = Node("PausePanel", r);
    hud->mobilepanel = Node("MobilePanel", r);
    hud->failRacePanel = Node("FailRacePanel", r);
    hud->failTitle = Text("FailTitle", hud->failRacePanel->transform());
    hud->failReason = Text("FailReason", hud->failRacePanel->transform());
    hud->raceCompletePanel = Node("RaceCompletePanel", r);
    Transform* complete = hud->raceCompletePanel->transform();
    hud->raceResultsPanel = Node("RaceResultsPanel", complete);
    for (int i = 0; i < rows; ++i)
      hud->raceResults.push_back(
          Row("Result" + std::to_string(i + 1), hud->raceResultsPanel->transform()));
    hud->driftResultsPanel = Node("DriftResultsPanel", complete);
    Transform* driftResults = hud->driftResultsPanel->transform();
    RaceUI::DriftResults& dr = hud->driftResults;
    dr.totalPoints = Text("TotalPoints", driftResults);
    dr.driftRaceTime = Text("DriftRaceTime", driftResults);
    dr.bestDrift = Text("BestDrift", driftResults);
    dr.longestDrift = Text("LongestDrift", driftResults);
    dr.gold = Image("Gold", driftResults);
    dr.silver = Image("Silver", driftResults);
    dr.bronze = Image("Bronze", driftResults);
    hud->rewardTexts.rewardCurrency = Text("RewardCurrency", complete);
    hud->rewardTexts.rewardVehicle = Text("RewardVehicle", complete);
    hud->rewardTexts.rewardTrack = Text("RewardTrack", complete);
    hud->replayPanel = Node("ReplayPanel", r);
    hud->progressBar = Image("ProgressBar", hud->replayPanel->transform());
    hud->screenFade = Image("ScreenFade", r);
    hud->screenFade->color = {0, 0, 0, 0};
    return hud;
  }
  void WakeHud() { hud->gameObject()->SetActive(true); }

  /// One frame in which the HUD finds the player; its read-outs are written from the next one.
  void FindPlayer() { StepFrames(1); }

  std::shared_ptr<RecordingSceneLoader> loader;
  RaceManager* race = nullptr;
  RankManager* ranks = nullptr;
  RaceUI* hud = nullptr;
};

}  // namespace apex::testing
