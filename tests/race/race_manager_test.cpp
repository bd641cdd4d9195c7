// Race flow: the time formatter, spawn clamps, race-type rules, spawning, names and markers,
// countdown, pause, respawn, the end of the race, the ghost and rewards.
#include "race/race_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "ads/my_ads_manager.h"
#include "ai/progress_tracker.h"
#include "hud/racer_name.h"
#include "hud/racer_pointer.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_service.h"
#include "platform/ui/ui_button.h"
#include "data/player_data.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "support/race/counting_sound_manager.h"
#include "support/race/fake_camera_manager.h"
#include "support/race/fake_data_loader.h"
#include "support/race/fake_ghost_vehicle.h"
#include "support/race/fake_opponent_control.h"
#include "support/race/fake_race_ui.h"
#include "support/race/fake_replay_manager.h"
#include "support/race/race_fixture.h"
#include "support/race/route_driver.h"

namespace apex {
namespace {

using testing::FakeRaceUI;
using testing::RaceScene;
using testing::RaceTest;
using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;
using TimerType = RaceManager::TimerType;

// Takes RaceManager from its static helpers through a complete race in a small generated scene. A
// test calls MakeScene, sets public fields on the manager, calls Begin and steps frames until the
// state it wants is reached; settings have to be in place before Begin, because spawning and the
// countdown read them from there on. Fake HUD, camera, sound, replay and data services record what
// the manager asks of them. Tests that loop over cases reset the runtime and drop the scene before
// building the next one. The respawn, end-of-race and ghost fixtures inherit StartRacing from
// PauseTest to get past GO quickly.
TEST(FormatTime, Cases) {
  struct Case {
    float seconds;
    const char* text;
  };
  // The fields are minutes, seconds and hundredths, cut off rather than rounded: 59.999 gives 99
  // hundredths, not a full minute. There is no hour field, so 6000 s shows 100 minutes. A negative
  // time is not clamped: its minutes round down to -1 while the hundredths keep their sign.
  for (auto [seconds, text] : {Case{0, "00:00:00"},
                               {75.456f, "01:15:45"},
                               {3600, "60:00:00"},
                               {6000, "100:00:00"},
                               {-0.5f, "-01:00:-50"},
                               {10, "00:10:00"},
                               {59.999f, "00:59:99"}})
    EXPECT_EQ(RaceManager::FormatTime(seconds), text) << seconds;
}

TEST(SetValue, ClampsIntoOneToTheLimit) {
  struct Case {
    int val, otherVal, expected;
  };
  // The result lies between 1 and the second argument, both included: 0 becomes 1, 9 of 4 becomes
  // 4, and 4 of 4 stays.
  for (auto [val, otherVal, expected] : {Case{0, 1000, 1},
                                         {5000, 1000, 1000},
                                         {3, 1000, 3},
                                         {0, 4, 1},
                                         {9, 4, 4},
                                         {4, 4, 4},
                                         {-3, 4, 1},
                                         {6, 4, 4}})
    EXPECT_EQ(RaceManager::SetValue(val, otherVal), expected) << val << " " << otherVal;
}

TEST(ReplaceString, RemovesEveryOccurrence) {
  EXPECT_EQ(RaceManager::ReplaceString("Bike(Clone)", "(Clone)"), "Bike");
  EXPECT_EQ(RaceManager::ReplaceString("Bike(Clone)(Clone)", "(Clone)"), "Bike");
  EXPECT_EQ(RaceManager::ReplaceString("Bike", "(Clone)"), "Bike");
  // An empty search text is found at every position, so a replace loop without a special case
  // would not end. The input comes back unchanged.
  EXPECT_EQ(RaceManager::ReplaceString("a(Clone)b", ""), "a(Clone)b");
}

class RaceManagerTest : public RaceTest {
 protected:
  /// The grid slot (from 1) the racer stands on, 0 when on none.
  int SlotOf(const Statistics* racer) const {
    // Compares positions with a tolerance of 0.01, so it has to be asked before the racer drives
    // away. The tests call it one frame after Begin.
    for (int k = 0; k < scene->grid->childCount(); ++k)
      if (Vector3::Distance(scene->grid->GetChild(k)->position(), racer->transform()->position()) <
          0.01f)
        return k + 1;
    return 0;
  }
};

TEST_F(RaceManagerTest, RandomPlayerSlotIsNeverTheLast) {
  std::set<int> seen;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    // Racers() is static and not tied to one scene, so racers of the previous seed must be gone
    // before the next count.
    Runtime::Get().Reset();
    scene.reset();
    // Seeded after the reset and before Begin, so that the seed decides the random slot.
    Random::InitState(seed);
    RaceScene& s = MakeScene();
    s.UseVehicles(10, {10, 10, 10});
    s.Begin();
    StepFrames(1);
    ASSERT_EQ(RaceScene::Racers().size(), 4u);
    int slot = SlotOf(RaceScene::Player());
    EXPECT_GE(slot, 1);
    EXPECT_LE(slot, 3) << "seed " << seed;
    seen.insert(slot);
  }
  // The upper bound alone would also hold if the player stood on slot 1 every time; the set shows
  // that the three front slots are all used.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

  Runtime::Get().Reset();
  scene.reset();
  RaceScene& alone = MakeScene();
  alone.UseVehicles(10, {});
  // With a single racer the first slot is also the last, and leaving out the last would leave no
  // slot at all.
  alone.race->totalRacers = 1;
  alone.Begin();
  StepFrames(1);
  EXPECT_EQ(SlotOf(RaceScene::Player()), 1);
}

TEST_F(RaceManagerTest, SpawnClampsLapsRacersAndTheSelectedSlot) {
  struct Case {
    int laps, racers, startRank;
    int expectedLaps, expectedRacers, expectedRank;
  };
  // Laps are held between 1 and 1000, racers between 1 and the four grid slots, and the start rank
  // between 1 and the racer count. In the second case 5000 laps become 1000 and rank 9 becomes 4.
  for (auto c : {Case{0, 4, 0, 1, 4, 1}, Case{5000, 4, 9, 1000, 4, 4}, Case{3, 9, 2, 3, 4, 2},
                 Case{2, 0, 1, 2, 1, 1}}) {
    Runtime::Get().Reset();
    scene.reset();
    RaceScene& s = MakeScene();
    s.UseVehicles(10, {10, 10, 10});
    s.race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    s.race->totalLaps = c.laps;
    s.race->totalRacers = c.racers;
    s.race->playerStartRank = c.startRank;
    s.Begin();
    StepFrames(1);
    SCOPED_TRACE(::testing::Message() << c.laps << " " << c.racers << " " << c.startRank);
    EXPECT_EQ(s.race->totalLaps, c.expectedLaps);
    EXPECT_EQ(s.race->totalRacers, c.expectedRacers);
    EXPECT_EQ(s.race->playerStartRank, c.expectedRank);
    EXPECT_EQ(static_cast<int>(RaceScene::Racers().size()), c.expectedRacers);
    // The clamped rank must also be where the player really stands, not merely what the field
    // says.
    EXPECT_EQ(SlotOf(RaceScene::Player()), c.expectedRank);
  }
}

TEST_F(RaceManagerTest, RaceTypeRulesWhenTheSceneStarts) {
  struct Case {
    RaceType type;
    int racers;
    int slots;
    bool timeLimit;
    int expectedRacers;
    int expectedLaps;
    TimerType expectedTimer;
  };
  // LapKnockout needs two racers and runs one lap fewer than the racers asked for. In its last row
  // six are asked for and four fit on the grid, yet the laps stay at 6 - 1 = 5, because they
  // follow the request and not the grid. The other types keep the default of three laps. Time
  // trial and drift are driven alone.
  const Case cases[] = {
      {RaceType::Circuit, 4, 4, false, 4, 3, TimerType::CountUp},
      {RaceType::LapKnockout, 1, 4, false, 2, 1, TimerType::CountUp},
      {RaceType::LapKnockout, 6, 8, false, 6, 5, TimerType::CountUp},
      {RaceType::LapKnockout, 6, 4, false, 4, 5, TimerType::CountUp},
      {RaceType::TimeTrial, 4, 4, false, 1, 3, TimerType::CountUp},
      {RaceType::SpeedTrap, 3, 4, false, 3, 3, TimerType::CountDown},
      {RaceType::Checkpoints, 4, 4, false, 4, 3, TimerType::CountDown},
      {RaceType::Elimination, 1, 4, false, 2, 3, TimerType::CountDown},
      {RaceType::Drift, 4, 4, false, 1, 3, TimerType::CountUp},
      {RaceType::Drift, 4, 4, true, 1, 3, TimerType::CountDown},
  };
  for (const Case& c : cases) {
    Runtime::Get().Reset();
    scene.reset();
    RaceScene::Options options;
    options.gridSlots = c.slots;
    RaceScene& s = MakeScene(options);
    // Seven opponent templates are more than any row needs, so the racer counts depend on the
    // rules and the grid alone.
    s.UseVehicles(10, {10, 10, 10, 10, 10, 10, 10});
    s.race->_raceType = c.type;
    s.race->totalRacers = c.racers;
    s.race->timeLimit = c.timeLimit;
    // Start from the other timer so a forced one shows; a SpeedTrap race forces nothing.
    TimerType other =
        c.expectedTimer == TimerType::CountUp ? TimerType::CountDown : TimerType::CountUp;
    s.race->timerType = c.type == RaceType::SpeedTrap ? c.expectedTimer : other;
    s.race->showStartingGrid = true;
    s.race->enableReplay = true;
    s.race->eliminationTime = 25;
    s.Begin();
    StepFrames(1);
    SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << " racers "
                                      << c.racers << " slots " << c.slots);
    EXPECT_EQ(static_cast<int>(RaceScene::Racers().size()), c.expectedRacers);
    EXPECT_EQ(s.race->totalLaps, c.expectedLaps);
    EXPECT_EQ(s.race->timerType, c.expectedTimer);
    bool alone = c.type == RaceType::TimeTrial || c.type == RaceType::Drift;
    // The types driven alone turn the starting grid off. Replay is lost by the time trial but kept
    // by drift.
    EXPECT_EQ(s.race->showStartingGrid, !alone);
    EXPECT_EQ(s.race->enableReplay, c.type != RaceType::TimeTrial);
    // An elimination race loads its counter from eliminationTime; for the other types it stays 0.
    EXPECT_EQ(s.race->eliminationCounter, c.type == RaceType::Elimination ? 25 : 0);
  }
}

TEST_F(RaceManagerTest, TimeTrialTurnsMusicBeforeTheCountdownIntoAfterIt) {
  auto* sound = AddService<testing::CountingSoundManager>("Sound");
  sound->musicStart = SoundManager::MusicStart::BeforeCountdown;
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10});
  s.race->_raceType = RaceType::TimeTrial;
  s.Begin();
  StepFrames(1);
  // The manager rewrites the setting on the sound manager itself, not a copy of its own.
  EXPECT_EQ(sound->musicStart, SoundManager::MusicStart::AfterCountdown);
  Statistics* player = RaceScene::Player();
  ASSERT_NE(player, nullptr);
  // A time trial puts the player at its own start point instead of a grid slot, and the laps have
  // no end.
  EXPECT_LT(Vector3::Distance(player->transform()->position(), s.timeTrialStart->position()),
            0.01f);
  EXPECT_TRUE(player->infiniteLaps);
}

TEST_F(RaceManagerTest, RaceDistanceIsTheLoopLengthAndNodesFaceTheNext) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10});
  s.Begin();
  StepFrames(1);
  // Twelve waypoints on a circle of radius 60: the polygon's perimeter.
  EXPECT_NEAR(s.race->raceDistance, 12 * 2 * 60 * std::sin(Mathf::PI / 12), 1e-2f);
  for (int k = 0; k < 12; ++k) {
    Transform* node = s.route->GetChild(k);
    Transform* next = s.route->GetChild((k + 1) % 12);
    // The dot product of two unit vectors exceeds 0.9999 when they are less than about one degree
    // apart. The modulo makes the last node face the first.
    EXPECT_GT(Vector3::Dot(node->forward(), (next->position() - node->position()).normalized()),
              0.9999f)
        << k;
  }
}

TEST_F(RaceManagerTest, ARouteOfOneWaypointGivesNoDistanceAndNothingBreaks) {
  RaceScene::Options options;
  options.nodes = 1;
  RaceScene& s = MakeScene(options);
  s.UseVehicles(10, {10});
  // Without the delay GO comes about four seconds after Begin, so the five seconds below include
  // some racing on the broken route.
  s.race->countdownDelay = 0;
  s.Begin();
  RunSeconds(5);
  EXPECT_TRUE(log.Contains("WaypointCircuit on Route: a route needs at least 2 waypoints, found 1",
                           LogLevel::Error));
  EXPECT_EQ(s.race->raceDistance, 0);
  EXPECT_TRUE(s.race->raceStarted);
  for (Statistics* racer : RaceScene::Racers()) {
    auto* tracker = racer->GetComponent<ProgressTracker>();
    // Completion is a share of the loop length; with a length of 0 a plain division would give NaN
    // or infinity.
    EXPECT_EQ(tracker->raceCompletion, 0) << "no loop length to measure against";
    EXPECT_EQ(racer->target->position(), s.route->GetChild(0)->position())
        << "lookups answer with the one waypoint";
  }
}

TEST_F(RaceManagerTest, OrderSpawningUsesEachTemplateOnceSkippingThePlayerSlot) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10, 10, 10});
  s.race->_aiSpawnType = RaceManager::AISpawnType::Order;
  s.race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
  // The player takes slot 2, so the templates in list order fill 1, 3 and 4.
  s.race->playerStartRank = 2;
  s.Begin();
  StepFrames(1);
  EXPECT_TRUE(s.race->opponentCars.empty()) << "Order spawning consumes the templates";
  EXPECT_EQ(SlotOf(RaceScene::Racer("Opponent1")), 1);
  EXPECT_EQ(SlotOf(RaceScene::Player()), 2);
  EXPECT_EQ(SlotOf(RaceScene::Racer("Opponent2")), 3);
  EXPECT_EQ(SlotOf(RaceScene::Racer("Opponent3")), 4);
  EXPECT_FALSE(s.race->allowDuplicateRacers);
}

TEST_F(RaceManagerTest, TooFewTemplatesSwitchToRandomReuse) {
  RaceScene& s = MakeScene();
  // One list entry makes one opponent template. Two templates face three opponent places, since
  // the race has four racers by default.
  s.UseVehicles(10, {10, 10});
  s.race->_aiSpawnType = RaceManager::AISpawnType::Order;
  s.Begin();
  StepFrames(1);
  // Order would run out after the second opponent, so the manager changes its own setting and
  // permits duplicates.
  EXPECT_EQ(s.race->_aiSpawnType, RaceManager::AISpawnType::Randomized);
  EXPECT_TRUE(s.race->allowDuplicateRacers);
  EXPECT_EQ(RaceScene::Racers().size(), 4u);
  EXPECT_EQ(s.race->opponentCars.size(), 2u) << "templates are reused, not consumed";
  for (Statistics* racer : RaceScene::Racers()) {
    // The player also counts as a racer but has its own template, so it is left out of the name
    // check.
    if (racer->CompareTag("Player")) continue;
    EXPECT_TRUE(racer->gameObject()->name == "Opponent1" ||
                racer->gameObject()->name == "Opponent2");
  }
}

TEST_F(RaceManagerTest, NoOpponentTemplatesPlacesOnlyThePlayer) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {});
  s.Begin();
  StepFrames(1);
  EXPECT_EQ(RaceScene::Racers().size(), 1u);
  // The rank manager has to count the racers really placed, not the four that were configured.
  EXPECT_EQ(s.ranks->totalRacers, 1);
}

TEST_F(RaceManagerTest, MissingPlayerOrGridCreatesNoRacerAndStartsNoCountdown) {
  struct Case {
    bool player;
    int slots;
    const char* error;
  };
  for (auto c : {Case{false, 4, "Please add a player vehicle!"},
                 Case{true, 0,
                      "No grid slots found! Please add spawn points under the "
                      "spawnpoint container."}}) {
    Runtime::Get().Reset();
    scene.reset();
    // Each case looks for its own error, so messages from the previous one must not be found.
    log.Clear();
    // Added again in every pass because the reset above removed it.
    auto* hud = AddService<FakeRaceUI>("HUD");
    RaceScene::Options options;
    options.gridSlots = c.slots;
    RaceScene& s = MakeScene(options);
    s.UseVehicles(10, {10, 10, 10});
    // Cleared after UseVehicles, which is what sets the player template.
    if (!c.player) s.race->playerCar = nullptr;
    s.Begin();
    // Well past the seven seconds at which a normal countdown reaches GO, so a delayed start would
    // be noticed.
    RunSeconds(10);
    SCOPED_TRACE(c.error);
    EXPECT_TRUE(log.Contains(c.error, LogLevel::Error));
    EXPECT_TRUE(RaceScene::Racers().empty());
    EXPECT_EQ(s.race->_raceState, RaceState::StartingGrid);
    EXPECT_TRUE(hud->countdownTexts.empty());
    EXPECT_FALSE(s.race->raceStarted);
  }
}

TEST_F(RaceManagerTest, RacersAreNamedWithoutCloneAndOpponentNamesAreNeverRepeated) {
  RaceScene& s = MakeScene(RaceScene::Options{12, 60, 8, 6});
  // Seven templates and the player fill a race of eight.
  s.UseVehicles(10, {10, 10, 10, 10, 10, 10, 10});
  s.race->totalRacers = 8;
  s.Begin();
  StepFrames(2);
  std::set<std::string> names;
  for (Statistics* racer : RaceScene::Racers()) {
    EXPECT_EQ(racer->gameObject()->name.find("(Clone)"), std::string::npos);
    if (racer->CompareTag("Player")) {
      EXPECT_EQ(racer->racerDetails.racerName, "You");
      continue;
    }
    // insert reports false when the name is already in the set, which is how a repeat is caught.
    EXPECT_TRUE(names.insert(racer->racerDetails.racerName).second)
        << racer->racerDetails.racerName << " given twice";
    EXPECT_NE(racer->racerDetails.racerName.find_first_not_of(' '), std::string::npos);
  }
  EXPECT_EQ(names.size(), 7u);
  // A name is taken off the list when it is given out, which is what rules out repeats: 16 - 7 = 9
  // remain.
  EXPECT_EQ(s.race->opponentNamesList.size(), 16u - 7u) << "the bundled list holds 16 names";
  // The tracker's target object is named after the racer once it starts.
  Statistics* player = RaceScene::Player();
  EXPECT_EQ(player->target->gameObject()->name, "You Progress Tracker");
}

// Lets a test supply its own list of names. UseNames writes it to a temporary folder and makes
// that the user content root; it has to run before the names are loaded. TearDown undoes both.
class RacerNamesFileTest : public RaceManagerTest {
 protected:
  void UseNames(const std::string& text) {
    // The process id in the folder name keeps test processes that run side by side from sharing a
    // file.
    root =
        std::filesystem::temp_directory_path() / ("apex_race_names_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "resources");
    std::ofstream(root / "resources" / "RacerNames.txt") << text;
    Content::SetUserRoot(root.string());
    // Drops content that is already loaded, so the next request reads the new file.
    Content::Clear();
  }
  void TearDown() override {
    RaceManagerTest::TearDown();
    Content::SetUserRoot("");
    // root is empty when the test did not call UseNames, and then there is nothing to delete.
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
};

TEST_F(RacerNamesFileTest, EveryLineIsOneNameEmptyLinesIncluded) {
  UseNames("A\nB\n\nC\n");
  RaceScene& s = MakeScene();
  s.race->LoadRacerNames();
  // The blank line becomes an empty name in its place, while the line break at the very end does
  // not add a fifth one.
  EXPECT_EQ(s.race->opponentNamesList, (std::vector<std::string>{"A", "B", "", "C"}));
  ASSERT_NE(s.race->opponentNames, nullptr);
  EXPECT_NE(s.race->nameReader, nullptr);
}

TEST_F(RacerNamesFileTest, AnExhaustedNameListKeepsTheTemplateNames) {
  // One name for three opponents: the first to ask gets it and the other two keep the name from
  // their template.
  UseNames("Solo\n");
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10, 10, 10});
  s.Begin();
  StepFrames(1);
  int named = 0, kept = 0;
  for (Statistics* racer : RaceScene::Racers()) {
    if (racer->CompareTag("Player")) continue;
    if (racer->racerDetails.racerName == "Solo") ++named;
    if (racer->racerDetails.racerName == racer->gameObject()->name + " Rider") ++kept;
  }
  EXPECT_EQ(named, 1);
  EXPECT_EQ(kept, 2);
}

TEST_F(RaceManagerTest, MissingNamesResourceIsLoggedAndNamesStay) {
  // Points the bundled content at a folder this test does not create. Clearing afterwards keeps an
  // already loaded list from hiding the failure.
  Content::SetBundledRoot((std::filesystem::temp_directory_path() / "apex_no_content").string());
  Content::Clear();
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10});
  s.Begin();
  StepFrames(1);
  EXPECT_TRUE(
      log.Contains("Names not found! Please add a .txt file named 'RacerNames' with a "
                   "list of names to /Resources folder."));
  // Without a list the template's own name stays in use.
  EXPECT_EQ(RaceScene::Racer("Opponent1")->racerDetails.racerName, "Opponent1 Rider");
}

TEST_F(RaceManagerTest, OpponentsGetMarkersAndTheRaceDifficulty) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10, 10});
  s.race->totalRacers = 3;
  s.race->aiDifficulty = OpponentControl::AiDifficulty::Hard;
  // Added to the templates, so the opponents copied from them carry it too.
  for (Ref<SceneObject>& opponent : s.race->opponentCars)
    opponent->AddComponent<testing::FakeOpponentControl>();
  // The marker templates live in a scene of their own, so the searches below count just the copies
  // made by the race.
  std::unique_ptr<Scene> markers = Runtime::MakeTemplateScene("Markers");
  SceneObject* label = SceneObject::CreateIn(*markers, "Label", nullptr);
  label->AddComponent<RacerName>();
  SceneObject* pointer = SceneObject::CreateIn(*markers, "Pointer", nullptr);
  pointer->AddComponent<RacerPointer>();
  s.race->racerName = label;
  s.race->opponentPointer = pointer;
  s.race->playerPointer = pointer;
  s.Begin();
  StepFrames(1);

  std::vector<RacerName*> labels = Object::FindObjectsOfType<RacerName>();
  std::vector<RacerPointer*> pointers = Object::FindObjectsOfType<RacerPointer>();
  EXPECT_EQ(labels.size(), 2u) << "one label per opponent, none for the player";
  EXPECT_EQ(pointers.size(), 3u) << "one pointer per racer";
  for (RacerName* l : labels) {
    ASSERT_TRUE(l->target);
    EXPECT_FALSE(l->target->gameObject()->CompareTag("Player"));
    // Being a child of its racer makes the label move along with it.
    EXPECT_EQ(l->transform()->parent(), l->target.get()) << "initialized: attached to its racer";
  }
  for (RacerPointer* p : pointers) EXPECT_TRUE(p->target);
  for (Statistics* racer : RaceScene::Racers()) {
    auto* driver = racer->GetComponent<testing::FakeOpponentControl>();
    if (racer->CompareTag("Player")) {
      EXPECT_EQ(driver, nullptr);
      continue;
    }
    ASSERT_NE(driver, nullptr);
    // Comparing the whole list shows that the difficulty was passed on exactly once.
    EXPECT_EQ(driver->difficulties,
              (std::vector<OpponentControl::AiDifficulty>{OpponentControl::AiDifficulty::Hard}));
  }
  // markers is a local and is destroyed before the fixture's TearDown. Resetting here removes the
  // live objects while the templates they came from still exist.
  Runtime::Get().Reset();
}

// Surrounds a race of two with recording fakes, whose HUD notes the game time of each countdown
// text. The scene is left before Begin, so that a test can still choose the music start, the delay
// or the first number.
class CountdownTest : public RaceManagerTest {
 protected:
  void SetUp() override {
    RaceManagerTest::SetUp();
    Build();
  }
  /// The HUD, cameras, sound and a two-racer scene, not begun.
  void Build() {
    hud = AddService<FakeRaceUI>("HUD");
    camera = AddService<testing::FakeCameraManager>("Cameras");
    sound = AddService<testing::CountingSoundManager>("Sound");
    RaceScene& s = MakeScene();
    s.UseVehicles(10, {10});
    s.race->totalRacers = 2;
    replay = s.raceObject->AddComponent<testing::FakeReplayManager>();
  }
  /// Game time at which the countdown showed `text` (the first time), or -1.
  float TimeOf(const std::string& text) const {
    // The first match counts, so a text shown twice reports its earlier time.
    for (const FakeRaceUI::Text& t : hud->countdownTexts)
      if (t.text == text) return t.time;
    return -1;
  }
  // These point at components owned by the runtime. A runtime reset leaves them dangling until
  // Build fills them again.
  FakeRaceUI* hud = nullptr;
  testing::FakeCameraManager* camera = nullptr;
  testing::CountingSoundManager* sound = nullptr;
  testing::FakeReplayManager* replay = nullptr;
};

TEST_F(CountdownTest, CountsThreeTwoOneGoAndReleasesTheRacers) {
  sound->musicStart = SoundManager::MusicStart::AfterCountdown;
  scene->Begin();
  StepFrames(1);
  // The state is Racing long before GO. Whether the racers have been released is told by
  // raceStarted, which is still false at this point.
  EXPECT_EQ(scene->race->_raceState, RaceState::Racing) << "before the delay";
  EXPECT_EQ(camera->activated, (std::vector<std::string>{"Player"}));
  // Falls between "1" at 6 s and GO at 7 s, the last stretch in which the clocks must still read
  // 0.
  RunSeconds(6.5f);
  EXPECT_FALSE(scene->race->raceStarted);
  EXPECT_EQ(RaceScene::Player()->totalTimeCounter(), 0) << "clocks stand still until GO";
  RunSeconds(2);

  // The first number comes one second after the delay, at 4 s, and the rest follow a second apart.
  EXPECT_NEAR(TimeOf("3"), 4, 0.1f);
  EXPECT_NEAR(TimeOf("2"), 5, 0.1f);
  EXPECT_NEAR(TimeOf("1"), 6, 0.1f);
  EXPECT_NEAR(TimeOf("GO!"), 7, 0.1f);
  // Three numbers, GO! and a last write one second later that takes GO! off the screen.
  ASSERT_EQ(hud->countdownTexts.size(), 5u);
  EXPECT_EQ(hud->countdownTexts.back().text, "");
  EXPECT_NEAR(hud->countdownTexts.back().time, 8, 0.1f);
  EXPECT_TRUE(scene->race->raceStarted);
  EXPECT_EQ(replay->recordingsStarted, 1);
  EXPECT_EQ(replay->racersRecorded, 2u);
  EXPECT_EQ(sound->musicStarts(), 1);
  EXPECT_EQ(sound->played().size(), 4u) << "three countdown beeps and the start sound";
  // About 8.5 s have passed, so the clock has run for some 1.5 s since GO.
  EXPECT_GT(RaceScene::Player()->totalTimeCounter(), 0.5f);
}

TEST_F(CountdownTest, FromZeroGoesOneSecondAfterTheDelayWithoutNumbers) {
  scene->race->countdownFrom = 0;
  sound->musicStart = SoundManager::MusicStart::BeforeCountdown;
  scene->Begin();
  StepFrames(1);
  EXPECT_EQ(sound->musicStarts(), 1) << "music before the countdown starts with the routine";
  RunSeconds(5);
  // GO! and the write that removes it; no number came before them.
  ASSERT_EQ(hud->countdownTexts.size(), 2u);
  EXPECT_EQ(hud->countdownTexts[0].text, "GO!");
  EXPECT_NEAR(hud->countdownTexts[0].time, 4, 0.1f);
}

TEST_F(CountdownTest, ARestartsVideoHoldsTheCountdownAndTheMusicUntilItCloses) {
  // The restart asked for a video before the scene reloaded; it covers the new grid.
  for (bool failToShow : {false, true}) {
    SCOPED_TRACE(failToShow);
    // SetUp has built the scene once, for the first pass. The second pass needs it fresh, services
    // included.
    if (failToShow) {
      Runtime::Get().Reset();
      scene.reset();
      Build();
    }
    sound->musicStart = SoundManager::MusicStart::BeforeCountdown;
    LocalAdSettings settings;
    settings.loadSeconds = 0.1f;
    settings.failToShow = failToShow;
    AdService::Set(std::make_unique<LocalAdService>(settings));
    MyAdsManager* ads = AddService<MyAdsManager>("Ads");
    // Longer than the 0.1 s loading time, so the video is ready when it is asked for.
    RunSeconds(0.2f);
    ads->ShowReward(RewardState::Restart);
    // Game time has already advanced by now, so the expected moments are measured from here and
    // not from 0.
    float begun = Time::time;
    scene->Begin();
    if (!failToShow) {
      // Without the video the "3" would have appeared after four seconds.
      RunSeconds(6);
      EXPECT_EQ(TimeOf("3"), -1) << "no countdown behind the video";
      EXPECT_EQ(sound->musicStarts(), 0);
      UIButton* skip = UIButton::Find(LocalAdScreen::kCloseName);
      ASSERT_NE(skip, nullptr);
      skip->Click();
      StepFrames(2);
      // The countdown begins when the video closes, with its full delay still ahead, so the
      // reference time moves.
      begun = Time::time;
    } else {
      StepFrames(2);
    }
    EXPECT_EQ(sound->musicStarts(), 1);
    RunSeconds(8);
    EXPECT_NEAR(TimeOf("3"), begun + 4, 0.15f) << "a video that cannot show holds nothing";
    EXPECT_NEAR(TimeOf("GO!"), begun + 7, 0.15f);
    EXPECT_TRUE(scene->race->raceStarted);
  }
  // The service is static and would otherwise stay in place for tests that follow.
  AdService::Set(nullptr);
}

TEST_F(CountdownTest, PausingFreezesTheCountdown) {
  scene->Begin();
  // Half-way between "3" at 4 s and "2" at 5 s, which leaves half a second to run after the pause.
  RunSeconds(4.5f);
  ASSERT_NE(TimeOf("3"), -1);
  scene->race->PauseRace();
  EXPECT_EQ(Time::timeScale, 0);
  // Frames still go by, but with a time scale of 0 game time stands still and the countdown with
  // it.
  RunSeconds(3);
  EXPECT_EQ(TimeOf("2"), -1) << "nothing moves while paused";
  scene->race->PauseRace();
  // Taken from game time after resuming, so the half second that was left can be measured on its
  // own.
  float resumed = Time::time;
  RunSeconds(0.7f);
  EXPECT_NEAR(TimeOf("2") - resumed, 0.5f, 0.1f) << "continues where it stopped";
}

TEST_F(CountdownTest, ASecondCountdownIsRefusedAndTheRaceStartsOnce) {
  scene->race->showStartingGrid = true;
  scene->Begin();
  StepFrames(1);
  EXPECT_EQ(camera->activated, (std::vector<std::string>{"StartingGrid"}));
  EXPECT_EQ(scene->race->_raceState, RaceState::StartingGrid);
  RunSeconds(5);
  EXPECT_TRUE(hud->countdownTexts.empty()) << "the grid waits for its control";

  // The grid panel's control starts one, and a second press while it runs does nothing.
  hud->StartRoutine(scene->race->Countdown(1));
  // Half a second in, the first countdown is still running when the second one is requested.
  StepFrames(30);
  hud->StartRoutine(scene->race->Countdown(0));
  RunSeconds(8);
  int goes = 0;
  // Adds 1 for each GO!, so 2 would mean that both countdowns had run to the end.
  for (const FakeRaceUI::Text& t : hud->countdownTexts) goes += t.text == "GO!";
  EXPECT_EQ(goes, 1);
  EXPECT_EQ(replay->recordingsStarted, 1);

  // A direct call on a race already under way must not start a second recording.
  scene->race->StartRace();
  EXPECT_EQ(replay->recordingsStarted, 1) << "StartRace runs once per scene";
}

// Gives the derived fixtures a race in progress. The tests on pausing itself rely on PauseRace
// being a toggle: the first call stops the game and the next one resumes it.
class PauseTest : public RaceManagerTest {
 protected:
  /// Builds the scene (two racers unless the test set its own templates) and runs it past GO.
  void StartRacing() {
    RaceScene& s = MakeScene();
    // A player template that is already set means the test has prepared its own vehicles, which
    // must not be replaced.
    if (!s.race->playerCar) s.UseVehicles(10, {10});
    // With both at 0, GO comes after one second, so the 1.5 s below end shortly after the start.
    s.race->countdownDelay = 0;
    s.race->countdownFrom = 0;
    s.Begin();
    RunSeconds(1.5f);
    ASSERT_TRUE(s.race->raceStarted);
  }
};

TEST_F(PauseTest, TogglesTimeScaleStateAndListenerVolume) {
  // Stored before the race begins, so that resuming has a value other than full volume to bring
  // back.
  Store::Main().SetFloat("MasterVolume", 0.6f);
  AddService<testing::CountingSoundManager>("Sound");
  StartRacing();
  scene->race->PauseRace();
  EXPECT_EQ(scene->race->_raceState, RaceState::Paused);
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_EQ(AudioListener::volume, 0);
  scene->race->PauseRace();
  EXPECT_EQ(scene->race->_raceState, RaceState::Racing);
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.6f) << "the sound manager restores the master volume";
}

TEST_F(PauseTest, WithoutASoundManagerResumeRestoresTheStoredVolume) {
  Store::Main().SetFloat("MasterVolume", 0.7f);
  StartRacing();
  scene->race->PauseRace();
  // The second call resumes. With no sound manager present, the race manager has to read the
  // stored volume itself.
  scene->race->PauseRace();
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.7f);
}

TEST_F(PauseTest, IgnoredAtTheGridAndAfterTheFinish) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10});
  s.race->showStartingGrid = true;
  s.Begin();
  StepFrames(1);
  s.race->PauseRace();
  EXPECT_EQ(s.race->_raceState, RaceState::StartingGrid);
  EXPECT_EQ(Time::timeScale, 1);

  // The state is forced to Racing, so raceCompleted alone is what blocks the pause here.
  s.race->_raceState = RaceState::Racing;
  s.race->raceCompleted = true;
  s.race->PauseRace();
  EXPECT_EQ(s.race->_raceState, RaceState::Racing);
  EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(PauseTest, PausingWhileKnockedOutResumesToRacing) {
  StartRacing();
  scene->race->SwitchRaceState(RaceState::KnockedOut);
  scene->race->PauseRace();
  EXPECT_EQ(scene->race->_raceState, RaceState::Paused);
  scene->race->PauseRace();
  // Resuming goes to Racing whatever the state was before the pause; KnockedOut is not restored.
  EXPECT_EQ(scene->race->_raceState, RaceState::Racing);
}

// Tells collision-free racers by their layer. A respawn moves the racer's child objects to the
// IgnoreCollision layer for a time and leaves the root alone, so BodyLayer looks at the first
// child.
class RespawnTest : public PauseTest {
 protected:
  int BodyLayer(const Statistics* racer) const {
    return racer->transform()->GetChild(0)->gameObject()->layer();
  }
  const int kIgnore = Layers::NameToLayer("IgnoreCollision");
};

TEST_F(RespawnTest, PlacesTheRacerAboveTheNodeAtRestAndCollisionFreeForAWhile) {
  StartRacing();
  Statistics* player = RaceScene::Player();
  // With its driver running, the player would leave the node before the checks.
  player->GetComponent<testing::RouteDriver>()->SetEnabled(false);
  RunSeconds(0.5f);
  Transform* node = scene->route->GetChild(5);
  Transform* next = scene->route->GetChild(6);
  // The last argument is the collision-free time in seconds.
  scene->race->RespawnRacer(player->transform(), node, 1);

  Vector3 p = player->transform()->position();
  // The racer is set 0.1 above the node, not on it.
  EXPECT_NEAR(Vector3::Distance(p, node->position() + Vector3{0, 0.1f, 0}), 0, 1e-4f);
  Vector3 toNext = (next->position() - node->position()).normalized();
  EXPECT_GT(Vector3::Dot(player->transform()->forward(), toNext), 0.999f);
  auto* body = player->GetComponent<Rigidbody>();
  // The old speed must be gone, or the racer would shoot off from its new place.
  EXPECT_EQ(body->velocity(), Vector3::zero());
  EXPECT_EQ(BodyLayer(player), kIgnore);
  EXPECT_EQ(player->gameObject()->layer(), Layers::kDefault) << "the root keeps its layer";
  // 0.9 s is just inside the one second asked for; the next step reaches 1.1 s and is past it.
  RunSeconds(0.9f);
  EXPECT_EQ(BodyLayer(player), kIgnore);
  RunSeconds(0.2f);
  EXPECT_EQ(BodyLayer(player), Layers::kDefault);
}

TEST_F(RespawnTest, IgnoredBeforeTheStart) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10});
  s.Begin();
  // Two frames after Begin the countdown has not reached GO, so neither position nor layer may
  // change.
  StepFrames(2);
  Statistics* player = RaceScene::Player();
  Vector3 before = player->transform()->position();
  s.race->RespawnRacer(player->transform(), s.route->GetChild(3), 1);
  EXPECT_EQ(player->transform()->position(), before);
  EXPECT_EQ(BodyLayer(player), Layers::kDefault);
}

TEST_F(RespawnTest, AKnockedOutRacerStaysCollisionFree) {
  StartRacing();
  Statistics* racer = RaceScene::Racer("Opponent1");
  scene->race->RespawnRacer(racer->transform(), scene->route->GetChild(2), 1);
  // The knockout comes while the respawn's one second is running. At 1.5 s that time is long over,
  // yet its end must not put the layer back.
  RunSeconds(0.5f);
  scene->race->KnockoutRacer(racer);
  RunSeconds(1);
  EXPECT_EQ(BodyLayer(racer), kIgnore);
}

TEST_F(RespawnTest, AnOlderRespawnDoesNotEndANewerOnesCollisionFreeTime) {
  StartRacing();
  Statistics* racer = RaceScene::Racer("Opponent1");
  scene->race->RespawnRacer(racer->transform(), scene->route->GetChild(2), 3);
  RunSeconds(2);
  scene->race->RespawnRacer(racer->transform(), scene->route->GetChild(4), 3);
  RunSeconds(1.5f);
  EXPECT_EQ(BodyLayer(racer), kIgnore) << "3.5 s after the first, 1.5 s after the second";
  // The second respawn came at 2 s and lasts until 5 s. It is now 2 + 1.5 + 1.7 = 5.2 s, so the
  // layer is back.
  RunSeconds(1.7f);
  EXPECT_EQ(BodyLayer(racer), Layers::kDefault);
}

class EndRaceTest : public PauseTest {};

TEST_F(EndRaceTest, WithoutAnAdsManagerTheRaceStillEnds) {
  auto* hud = AddService<FakeRaceUI>("HUD");
  StartRacing();
  scene->race->EndRace(1);
  // The flag is set at once, while the Complete state follows three seconds later; the checks at
  // 2.9 s and 3.1 s enclose that moment.
  EXPECT_TRUE(scene->race->raceCompleted);
  EXPECT_EQ(hud->panelChildrenDisabled, 1);
  EXPECT_EQ(hud->finishImages, 1);
  RunSeconds(2.9f);
  EXPECT_NE(scene->race->_raceState, RaceState::Complete);
  RunSeconds(0.2f);
  EXPECT_EQ(scene->race->_raceState, RaceState::Complete);
  scene->race->ShowReward1();  // no ads manager: nothing to ask
}

TEST_F(EndRaceTest, AsksTheAdsManagerForAnInterstitial) {
  AddService<MyAdsManager>("Ads");
  StartRacing();
  // The counts below must cover just the requests made from here on.
  log.Clear();
  scene->race->EndRace(2);
  // The ads manager writes this line once for each request, so counting it counts the requests.
  EXPECT_EQ(log.Count("Geçiş reklamı eklenecek"), 1);
  scene->race->ShowReward1();
  EXPECT_EQ(log.Count("Geçiş reklamı eklenecek"), 2);
}

TEST_F(EndRaceTest, AutoStartReplayPlaysBehindTheResults) {
  auto* hud = AddService<FakeRaceUI>("HUD");
  auto* camera = AddService<testing::FakeCameraManager>("Cameras");
  RaceScene& s = MakeScene();
  auto* replay = s.raceObject->AddComponent<testing::FakeReplayManager>();
  // Gives the replay frames to show. The next test leaves this out and gets no replay.
  replay->framesWhenStopped = 500;
  s.race->autoStartReplay = true;
  StartRacing();
  s.race->EndRace(1);
  // Recording ends with the race, before the results and the replay behind them.
  EXPECT_EQ(replay->recordingsStopped, 1);
  RunSeconds(3.1f);
  EXPECT_EQ(s.race->_raceState, RaceState::Complete);
  EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Playing);
  EXPECT_EQ(camera->activated.back(), "Cinematic");
  EXPECT_EQ(hud->fadeOutSpeeds, (std::vector<float>{0.5f}));
  // The drivers are taken off without ending anyone's race: a racer still running stays so,
  // and its clock stops.
  for (Statistics* racer : RaceScene::Racers()) {
    // Being taken off is a state of its own, separate from having finished, so results stay
    // correct for racers still on the track.
    EXPECT_TRUE(racer->takenOff);
    EXPECT_FALSE(racer->finishedRace);
    const float stopped = racer->totalTimeCounter();
    RunSeconds(0.5f);
    EXPECT_EQ(racer->totalTimeCounter(), stopped);
  }
}

TEST_F(EndRaceTest, AutoStartReplayWithNothingRecordedDoesNothing) {
  auto* hud = AddService<FakeRaceUI>("HUD");
  RaceScene& s = MakeScene();
  auto* replay = s.raceObject->AddComponent<testing::FakeReplayManager>();
  s.race->autoStartReplay = true;
  StartRacing();
  s.race->EndRace(1);
  RunSeconds(3.1f);
  EXPECT_EQ(s.race->_raceState, RaceState::Complete);
  // Results are reached as usual, but without recorded frames there is no playback and no fade.
  EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::NONE);
  EXPECT_TRUE(hud->fadeOutSpeeds.empty());
}

TEST_F(RaceManagerTest, RaceRewardsPayThePositionsEntry) {
  auto* hud = AddService<FakeRaceUI>("HUD");
  RaceScene& s = MakeScene();
  // An entry holds money, a vehicle and a track. Position n is paid from entry n - 1, so third
  // place gets 1500 and the bike.
  s.race->raceRewards = {{3000, "", ""}, {2000, "", ""}, {1500, "Dirt Bike", ""}, {0, "", "Dunes"}};
  // The balance is set both in memory and in the store, so the two agree before the payout.
  PlayerData::currency = 1000;
  Store::Main().SetInt("Currency", 1000);
  Store::Main().SetInt("Dirt Bike", 1);  // owned already

  s.race->CalculateRaceRewards(3);
  // 1000 + 1500 = 2500. The log shows the plain number, while the HUD text has a thousands
  // separator.
  EXPECT_EQ(Store::Main().GetInt("Currency"), 2500);
  EXPECT_TRUE(log.Contains("Reward Currency : 1500"));
  EXPECT_EQ(hud->rewardCurrency, (std::vector<std::string>{"1,500"}));
  EXPECT_FALSE(log.Contains("Reward Vehicle : Dirt Bike")) << "an owned unlock is skipped";

  s.race->CalculateRaceRewards(4);
  // An unlock is stored as 1 under the name of the track, the same way as the owned bike above.
  EXPECT_EQ(Store::Main().GetInt("Dunes"), 1);
  EXPECT_TRUE(log.Contains("Reward Track : Dunes"));
  EXPECT_EQ(hud->rewardTrack.back(), "Dunes");
  EXPECT_EQ(hud->rewardCurrency.size(), 2u) << "only the track line is written";
  EXPECT_EQ(hud->rewardCurrency.back(), "");

  // One position past the four entries, then zero and a negative: none may read outside the list,
  // pay money or write to the HUD.
  for (int pos : {5, 0, -1}) {
    s.race->CalculateRaceRewards(pos);
    EXPECT_EQ(Store::Main().GetInt("Currency"), 2500) << pos;
  }
  EXPECT_EQ(hud->rewardCurrency.size(), 2u);
}

TEST_F(RaceManagerTest, RacePreferencesComeFromTheDataLoader) {
  RaceScene& s = MakeScene();
  s.race->loadRacePreferences = true;
  s.race->totalLaps = 2;
  // No frame is stepped, so the preferences have to be handled within Begin itself.
  s.Begin();
  EXPECT_TRUE(log.Contains("Add a DataLoader component to your scene to load race preferences!",
                           LogLevel::Warning));
  // Without a loader the race keeps the laps set on the manager.
  EXPECT_EQ(s.race->totalLaps, 2);

  Runtime::Get().Reset();
  scene.reset();
  // The missing-loader warning from the first scene would otherwise be found by the last check.
  log.Clear();
  auto* loader = AddService<testing::FakeDataLoader>("Data");
  RaceScene& again = MakeScene();
  again.race->loadRacePreferences = true;
  again.Begin();
  EXPECT_EQ(loader->loads, 1);
  // Seven comes from the fake loader and replaces the scene's own lap count.
  EXPECT_EQ(again.race->totalLaps, 7);
  EXPECT_FALSE(log.Contains("Add a DataLoader component to your scene to load race preferences!"));
}

class GhostTest : public PauseTest {};

TEST_F(GhostTest, TheGhostIsAnUntaggedCollisionFreeCopyWithoutDrivers) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {});
  SceneObject* templ = s.race->playerCar.get();
  // Put on the template, so the player copied from it has the component, and the ghost copied from
  // the player has it too.
  templ->AddComponent<testing::FakeGhostVehicle>();
  auto* look = templ->transform()->GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
  // Kept in a local so that the original material can be compared after the ghost has been made.
  auto paint = std::make_shared<Material>("Standard");
  paint->color = {0.2f, 0.4f, 0.6f, 1};
  look->materials = {paint};
  StartRacing();
  Statistics* player = RaceScene::Player();

  s.race->CreateGhostVehicle(player->gameObject());
  SceneObject* ghost = s.race->activeGhostCar.get();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->name, "Ghost");
  EXPECT_EQ(ghost->tag, "Untagged");
  EXPECT_EQ(ghost->transform()->position(), Vector3::zero());
  // As after a respawn, the root keeps its layer and the child below it moves to the
  // collision-free one.
  EXPECT_EQ(ghost->layer(), Layers::kDefault);
  EXPECT_EQ(ghost->transform()->GetChild(0)->gameObject()->layer(),
            Layers::NameToLayer("IgnoreCollision"));
  // The ghost's statistics are a copy too. Marking them finished keeps the ghost from counting as
  // a racer under way, and the player's must stay as they were.
  EXPECT_TRUE(ghost->GetComponent<Statistics>()->finishedRace);
  EXPECT_FALSE(player->finishedRace);
  auto* recorder = ghost->GetComponent<testing::FakeGhostVehicle>();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"StartGhost"}));
  EXPECT_TRUE(recorder->play);

  Material* ghostLook = ghost->transform()
                            ->GetChild(0)
                            ->gameObject()
                            ->GetComponent<MeshRenderer>()
                            ->materials[0]
                            .get();
  EXPECT_EQ(ghostLook->shader, "Transparent/Diffuse");
  // The ghost keeps the paint's colour and changes its alpha alone: blue is still 0.6.
  EXPECT_FLOAT_EQ(ghostLook->color.a, 0.3f);
  EXPECT_FLOAT_EQ(ghostLook->color.b, 0.6f);
  // Materials are held by shared pointers, so fading one in place would fade the player as well;
  // the ghost needs copies.
  EXPECT_EQ(paint->shader, "Standard") << "the racer's own material is untouched";
  EXPECT_EQ(paint->color.a, 1);

  s.race->CreateGhostVehicle(player->gameObject());
  // Gives the removal of the first ghost a frame to take effect before the count.
  StepFrames(1);
  int ghosts = 0;
  for (Statistics* racer : RaceScene::Racers()) ghosts += racer->gameObject()->name == "Ghost";
  EXPECT_EQ(ghosts, 1) << "a new ghost replaces the old one";
}

TEST_F(GhostTest, GhostMaterialReplacesEverySlot) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {});
  auto* look =
      s.race->playerCar->transform()->GetChild(0)->gameObject()->AddComponent<MeshRenderer>();
  // Two slots, because replacing just the first would leave part of the ghost solid.
  look->materials = {std::make_shared<Material>("Standard"), std::make_shared<Material>("Unlit")};
  s.race->useGhostMaterial = true;
  s.race->ghostMaterial = std::make_shared<Material>("Unlit/Transparent");
  StartRacing();
  s.race->CreateGhostVehicle(RaceScene::Player()->gameObject());
  auto* ghostLook =
      s.race->activeGhostCar->transform()->GetChild(0)->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_EQ(ghostLook->materials.size(), 2u);
  // Compares pointers: both slots hold the very material that was set, not copies of it.
  for (const auto& m : ghostLook->materials) EXPECT_EQ(m, s.race->ghostMaterial);
}

}  // namespace
}  // namespace apex
