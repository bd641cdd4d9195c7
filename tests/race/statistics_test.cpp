// Racer statistics: node passing, laps and "Final Lap!", wrong way, automatic respawn, time
// checkpoints and time-outs, best times and the ghost, drift time limit, finishing.
#include "race/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai/opponent_control.h"
#include "ai/progress_tracker.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "support/race/counting_sound_manager.h"
#include "support/race/fake_ghost_vehicle.h"
#include "support/race/fake_opponent_control.h"
#include "support/race/fake_race_ui.h"
#include "support/race/race_fixture.h"
#include "support/race/route_driver.h"

namespace apex {
namespace {

using testing::FakeRaceUI;
using testing::RaceScene;
using RaceType = RaceManager::RaceType;

// Tests the Statistics of racers in a started race without relying on how they ride: Park takes
// the driving away and Cross reports the finish line directly. A test that needs special settings
// calls MakeScene first, and StartRace then goes on with that same scene.
class StatisticsTest : public testing::RaceTest {
 protected:
  /// A race with the player and `opponents` opponents; runs until the racers are released.
  void StartRace(RaceType type, int opponents = 1, float countdownFrom = 0) {
    hud = AddService<FakeRaceUI>("HUD");
    RaceScene& s = MakeScene();
    // Vehicles chosen by the test are kept, since UseVehicles would replace them with the standard
    // field.
    if (!s.race->playerCar)
      s.UseVehicles(10, std::vector<float>(static_cast<size_t>(opponents), 10));
    s.race->_raceType = type;
    s.race->totalRacers = opponents + 1;
    s.race->countdownDelay = 0;
    s.race->countdownFrom = static_cast<int>(countdownFrom);
    s.Begin();
    ASSERT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 10));
    player = RaceScene::Player();
    ASSERT_NE(player, nullptr);
  }
  /// Holds every racer still, so only the test moves things.
  void Park() {
    for (Statistics* racer : RaceScene::Racers()) {
      // The driver is switched off before the velocity is cleared, as it would otherwise set the
      // racer moving again.
      racer->GetComponent<testing::RouteDriver>()->SetEnabled(false);
      racer->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero());
    }
  }
  /// The racer crosses the finish line as the physics engine reports it.
  void Cross(Statistics* racer, bool passedAllNodes = true) {
    // Forcing the flag lets a lap count without a ride past the nodes. Pass the racer's own
    // passedAllNodes to leave it as it is.
    racer->passedAllNodes = passedAllNodes;
    racer->OnTriggerEnter(scene->finishLine->GetComponent<Collider>());
  }

  FakeRaceUI* hud = nullptr;
  // Set by StartRace once the racers exist. A test that begins the scene itself has to fetch the
  // player on its own.
  Statistics* player = nullptr;
};

TEST_F(StatisticsTest, LapsFinalLapMessageAndFinish) {
  struct Case {
    int laps;
    int finalLapMessages;
  };
  // The message comes on entering the last lap from the one before it. A race of a single lap has
  // no such crossing, so it expects none.
  for (auto [laps, finalLapMessages] : {Case{3, 1}, Case{1, 0}}) {
    SCOPED_TRACE(laps);
    Runtime::Get().Reset();
    scene.reset();
    // Set before StartRace, whose own MakeScene call keeps this scene.
    MakeScene().race->totalLaps = laps;
    StartRace(RaceType::Circuit);
    EXPECT_EQ(player->lap, 1);
    for (int crossing = 1; crossing <= laps; ++crossing) {
      // Gives each lap a length above zero, so there is a real lap time to record.
      RunSeconds(1);
      Cross(player);
      EXPECT_EQ(player->lap, crossing + 1);
      EXPECT_EQ(player->finishedRace, crossing == laps);
      if (laps == 3 && crossing == 2) {
        EXPECT_EQ(hud->CountInfo("Final Lap!"), 1) << "shown as lap 3 begins";
      }
    }
    EXPECT_EQ(hud->CountInfo("Final Lap!"), finalLapMessages);
    EXPECT_TRUE(scene->race->raceCompleted) << "the player's finish ends the race";
    // The result line a developer's script reads from the log (the frame rate at its end
    // varies, the rest is exact).
    const std::string result = "Race finished: place " + std::to_string(player->rank) +
                               ", laps " + std::to_string(laps) + ", best lap " +
                               player->bestLapTime + ", race time " +
                               RaceManager::FormatTime(player->totalTimeCounter()) + ", ";
    // Matches on the beginning of the entry, which leaves the varying frame rate out, and expects
    // exactly one such line.
    EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                            [&](const LogEntry& e) { return e.text.starts_with(result); }),
              1)
        << result;
    std::string total = player->totalRaceTime;
    RunSeconds(1);
    EXPECT_EQ(player->currentLapTime, "00:00:00");
    EXPECT_EQ(player->totalRaceTime, total) << "the race clock stops at the finish";
  }
}

TEST_F(StatisticsTest, TheFinishLineCountsOnlyAfterTheLastNode) {
  StartRace(RaceType::Circuit);
  Cross(player, false);
  EXPECT_EQ(player->lap, 1);
  // Also the "Finish" tag counts, once per lap, however often the line is reported.
  scene->finishLine->tag = "Finish";
  Cross(player, true);
  // The counted crossing has cleared passedAllNodes, so handing back the racer's own value makes
  // this a plain repeat that must not add a lap.
  Cross(player, player->passedAllNodes);
  player->OnTriggerEnter(scene->finishLine->GetComponent<Collider>());
  EXPECT_EQ(player->lap, 2) << "one lap per crossing, even with repeated reports in a step";
}

TEST_F(StatisticsTest, NodesArePassedInRouteOrderOnePerFrame) {
  StartRace(RaceType::Circuit);
  Park();
  ProgressTracker* tracker = player->GetComponent<ProgressTracker>();
  // Nodes are passed by the tracker's target and not by the vehicle, so the test has to own the
  // target.
  tracker->SetEnabled(false);  // the test moves the target itself
  std::vector<Ref<Transform>> nodes = player->path;
  ASSERT_EQ(nodes.size(), 12u);
  // The run up to the start may have passed some nodes, so the progress is put back to the
  // beginning of the route.
  player->currentNodeNumber = 0;
  std::fill(player->passednodes.begin(), player->passednodes.end(), false);

  player->target->SetPosition(nodes[1]->position());
  StepFrames(3);
  EXPECT_EQ(player->currentNodeNumber, 0) << "node 1 cannot be passed before node 0";

  player->target->SetPosition(nodes[0]->position());
  StepFrames(1);
  EXPECT_EQ(player->currentNodeNumber, 1);
  EXPECT_EQ(player->lastPassedNode.get(), nodes[11].get()) << "the node before node 0 is the last";

  // Between nodes 1 and 2 both are in range; still only one node per frame.
  nodes[2]->SetPosition(nodes[1]->position() + Vector3{1, 0, 0});
  player->target->SetPosition(nodes[1]->position());
  StepFrames(1);
  EXPECT_EQ(player->currentNodeNumber, 2);
  EXPECT_EQ(player->lastPassedNode.get(), nodes[0].get());
  // The target has not moved. Node 2 is one unit away and in range, so it only had to wait for its
  // own frame.
  StepFrames(1);
  EXPECT_EQ(player->currentNodeNumber, 3);

  // Visits nodes 3 to 11, one frame each, which completes the route.
  for (size_t k = 3; k < nodes.size(); ++k) {
    player->target->SetPosition(nodes[k]->position());
    StepFrames(1);
  }
  EXPECT_EQ(player->currentNodeNumber, 0) << "wraps after the last node";
  EXPECT_TRUE(player->passedAllNodes);
  Cross(player, player->passedAllNodes);
  EXPECT_EQ(player->lap, 2);
  EXPECT_FALSE(player->passedAllNodes);
  StepFrames(1);
  EXPECT_FALSE(player->passedAllNodes) << "recomputed from the cleared flags";
}

TEST_F(StatisticsTest, ARacerWithoutARouteSkipsNodePassing) {
  RaceScene& s = MakeScene();
  // Removed before StartRace, so the racers are set up without a route.
  s.race->pathContainer = nullptr;
  StartRace(RaceType::Circuit);
  RunSeconds(1);
  EXPECT_TRUE(player->path.empty());
  EXPECT_EQ(player->currentNodeNumber, 0);
  // An empty route does not count as a completed one, so the crossing below adds no lap.
  EXPECT_FALSE(player->passedAllNodes);
  Cross(player, player->passedAllNodes);
  EXPECT_EQ(player->lap, 1);
}

TEST_F(StatisticsTest, WrongWayNeedsSpeedAndTheYawWindowAsReported) {
  // The cases mark the edges of the window: yaw differences of 120 and 230 degrees count, 119 and
  // 231 do not, and a speed of 5 is enough while 4 is not.
  struct Case {
    float targetYaw, racerYaw, speed;
    bool wrongWay;
  };
  // The difference is taken on the 0..360 angles without wrapping: 5 against 240 is 235.
  const Case cases[] = {{0, 180, 6, true},   {0, 180, 4, false}, {10, 130, 6, true},
                        {0, 119, 6, false},  {300, 70, 6, true}, {5, 240, 6, false},
                        {350, 170, 5, true}, {90, 321, 6, false}};
  StartRace(RaceType::Circuit);
  Park();
  player->GetComponent<ProgressTracker>()->SetEnabled(false);
  auto* body = player->GetComponent<Rigidbody>();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.targetYaw << " vs " << c.racerYaw << " at " << c.speed);
    player->target->SetRotation(Quaternion::Euler(0, c.targetYaw, 0));
    player->transform()->SetRotation(Quaternion::Euler(0, c.racerYaw, 0));
    body->SetVelocity(player->transform()->forward() * c.speed);
    StepFrames(1);
    EXPECT_FALSE(player->goingWrongway);
    // Together with the single frame before it this stays under one second, and the next 0.2 s
    // goes past it.
    RunSeconds(0.9f);
    EXPECT_FALSE(player->goingWrongway) << "not before a second";
    RunSeconds(0.2f);
    EXPECT_EQ(player->goingWrongway, c.wrongWay);
    // Stopping clears the flag and the time behind it, so each case starts fresh.
    body->SetVelocity(Vector3::zero());
    StepFrames(2);
    EXPECT_FALSE(player->goingWrongway) << "drops once the racer stops";
  }
}

TEST_F(StatisticsTest, ARacerOnItsSideIsRespawnedAfterFiveSeconds) {
  StartRace(RaceType::Circuit);
  Park();
  player->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
  RunSeconds(4.9f);
  // Righted just in time: the count starts again from 0.
  player->transform()->SetRotation(Quaternion::identity());
  StepFrames(1);
  EXPECT_EQ(player->reviveTimer(), 0);
  player->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
  RunSeconds(4.9f);
  Transform* node = player->lastPassedNode;
  ASSERT_NE(node, nullptr);
  // The racer has to be away from the node beforehand, or the respawn below would prove nothing.
  EXPECT_GT(Vector3::Distance(player->transform()->position(), node->position()), 1);
  // Brings the time on its side to 5.05 s, just over the limit.
  RunSeconds(0.15f);
  // The respawn point is 0.1 above the last passed node.
  EXPECT_LT(
      Vector3::Distance(player->transform()->position(), node->position() + Vector3{0, 0.1f, 0}),
      0.05f);
  EXPECT_EQ(player->transform()->GetChild(0)->gameObject()->layer(),
            Layers::NameToLayer("IgnoreCollision"));
  // The vehicle is off the normal collision layer only for a while, and three seconds later it is
  // back.
  RunSeconds(3);
  EXPECT_EQ(player->transform()->GetChild(0)->gameObject()->layer(), Layers::kDefault);
}

TEST_F(StatisticsTest, TimeCheckpointsAddTimeOncePerLap) {
  auto* sound = AddService<testing::CountingSoundManager>("Sound");
  RaceScene& s = MakeScene();
  Checkpoint* timed = s.AddCheckpoint(0.5f, Checkpoint::CheckpointType::TimeCheckpoint, 10);
  // A gate of another type, there to show that it is left out of the player's checkpoints.
  s.AddCheckpoint(0.25f, Checkpoint::CheckpointType::Speedtrap);
  StartRace(RaceType::Checkpoints);
  Park();
  ASSERT_EQ(player->checkpoints.size(), 1u) << "only time checkpoints count here";
  size_t soundsBefore = sound->played().size();
  float start = player->lapTimeCounter();
  EXPECT_FLOAT_EQ(start, 10);
  RunSeconds(8);
  Collider* gate = timed->GetComponent<Collider>();
  player->OnTriggerEnter(gate);
  // The clock runs down: 10 at the start, less 8 ridden, plus 10 from the gate makes 12.
  EXPECT_NEAR(player->lapTimeCounter(), 12, 0.05f);
  EXPECT_EQ(player->checkpoint, 1);
  EXPECT_EQ(hud->CountInfo("+ 00:10:00"), 1);
  EXPECT_EQ(sound->played().size(), soundsBefore + 1);
  player->OnTriggerEnter(gate);
  EXPECT_EQ(player->checkpoint, 1) << "once per lap";
  // A counted lap makes the gate available again.
  Cross(player);
  player->OnTriggerEnter(gate);
  EXPECT_EQ(player->checkpoint, 2) << "again in the next lap";
}

TEST_F(StatisticsTest, RunningOutOfTimeTimesTheRacerOut) {
  StartRace(RaceType::Checkpoints, 2);
  Statistics* opponent = RaceScene::Racer("Opponent1");
  // Either opponent will do, so the test does not depend on which name was handed out.
  if (!opponent) opponent = RaceScene::Racer("Opponent2");
  ASSERT_NE(opponent, nullptr);
  // Just short of the 10 seconds on the clock; the next 0.2 s takes it past zero.
  RunSeconds(9.9f);
  EXPECT_FALSE(player->knockedOut);
  EXPECT_EQ(scene->ranks->currentRacers, 3);
  RunSeconds(0.2f);
  EXPECT_TRUE(player->knockedOut);
  EXPECT_TRUE(opponent->knockedOut);
  EXPECT_EQ(scene->race->_raceState, RaceManager::RaceState::KnockedOut);
  EXPECT_EQ(hud->failTitles, (std::vector<std::string>{"TIMED OUT"}));
  EXPECT_EQ(hud->failReasons, (std::vector<std::string>{"You ran out of time."}));
  EXPECT_EQ(hud->CountInfo("You timed out."), 1);
  EXPECT_EQ(hud->CountInfo(opponent->racerDetails.racerName + " timed out."), 1);
  // No racer passes a gate, so all three run out together, while totalRacers keeps the starting
  // number.
  EXPECT_EQ(scene->ranks->currentRacers, 0);
  EXPECT_EQ(scene->ranks->totalRacers, 3);
  std::string frozen = player->currentLapTime;
  RunSeconds(1);
  EXPECT_EQ(player->currentLapTime, frozen) << "the clocks stop";
  EXPECT_FALSE(scene->race->raceCompleted) << "no results for a knocked-out player";
}

// Adds the store keys of the saved best times, which are kept per scene: a prefix followed by the
// name of the active scene.
class BestTimeTest : public StatisticsTest {
 protected:
  std::string Key(const char* prefix) const {
    return std::string(prefix) + SceneManager::GetActiveScene().name();
  }
};

TEST_F(BestTimeTest, TheFirstLapIsStoredAndOnlyFasterOnesReplaceIt) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {});
  s.race->playerCar->AddComponent<testing::FakeGhostVehicle>();
  // More laps than the test rides, so none of its four crossings finishes the race.
  s.race->totalLaps = 10;
  StartRace(RaceType::Circuit, 0);
  auto* ghost = player->GetComponent<testing::FakeGhostVehicle>();
  Store& store = Store::Main();

  // 600 frames are 10 seconds at 60 frames per second. The later laps of 720 and 480 frames last
  // 12 and 8 seconds.
  StepFrames(600);
  Cross(player);
  EXPECT_NEAR(store.GetFloat(Key("BestTimeFloat")), 10, 0.02f);
  EXPECT_EQ(store.GetString(Key("BestTime")), player->bestLapTime);
  EXPECT_EQ(hud->CountInfo("New best time!"), 1);
  EXPECT_EQ(ghost->calls, (std::vector<std::string>{"CacheValues", "ClearValues"}));
  ASSERT_TRUE(s.race->activeGhostCar);
  // Kept for an identity check: after an equal lap the same ghost object must still be the active
  // one.
  SceneObject* firstGhost = s.race->activeGhostCar.get();

  StepFrames(600);  // exactly as long: nothing changes
  Cross(player);
  // An equal lap counts as neither faster nor slower, so the recorder is not called at all.
  EXPECT_EQ(ghost->calls.size(), 2u);
  EXPECT_EQ(s.race->activeGhostCar.get(), firstGhost);
  EXPECT_EQ(hud->CountInfo("New best time!"), 1);

  StepFrames(720);  // slower: the ghost keeps riding the best lap
  Cross(player);
  EXPECT_EQ(ghost->calls, (std::vector<std::string>{"CacheValues", "ClearValues", "UseCachedValues",
                                                    "ClearValues"}));
  EXPECT_NEAR(store.GetFloat(Key("BestTimeFloat")), 10, 0.02f);
  EXPECT_EQ(hud->CountInfo("New best time!"), 1);

  StepFrames(480);  // faster
  Cross(player);
  EXPECT_EQ(ghost->calls.back(), "ClearValues");
  // A new best caches the recording before clearing it; in the other order there would be nothing
  // left to cache.
  EXPECT_EQ(ghost->calls[ghost->calls.size() - 2], "CacheValues");
  EXPECT_NEAR(player->bestLapCounter(), 8, 0.02f);
  EXPECT_NEAR(store.GetFloat(Key("BestTimeFloat")), 8, 0.02f);
  EXPECT_EQ(store.GetString(Key("BestTime")), player->bestLapTime);
  EXPECT_EQ(hud->CountInfo("New best time!"), 2);
}

// A headless race lets the opponent driver ride the player's vehicle: its laps count in the race
// but never become the player's stored best time; once the player rides again, they do.
TEST_F(BestTimeTest, ALapTheOpponentDriverRodeIsNotStored) {
  StartRace(RaceType::Circuit, 0);
  // Added enabled, which marks the vehicle as ridden by the opponent driver.
  auto* driver = player->gameObject()->AddComponent<OpponentControl>();
  RunSeconds(2);
  Cross(player);
  EXPECT_FALSE(Store::Main().HasKey(Key("BestTimeFloat")));
  EXPECT_EQ(hud->CountInfo("New best time!"), 0);
  EXPECT_GT(player->bestLapCounter(), 0) << "the race still keeps the lap";

  driver->SetEnabled(false);
  RunSeconds(2);
  Cross(player);
  // The store is still empty, so this lap is saved without having to beat the earlier one.
  EXPECT_TRUE(Store::Main().HasKey(Key("BestTimeFloat")));
}

TEST_F(BestTimeTest, ACountDownRaceNeverStoresABestTime) {
  Store::Main().SetFloat(Key("BestTimeFloat"), 50);
  Store::Main().SetString(Key("BestTime"), "00:50:00");
  StartRace(RaceType::Checkpoints, 0);
  RunSeconds(2);
  Cross(player);
  EXPECT_FLOAT_EQ(Store::Main().GetFloat(Key("BestTimeFloat")), 50);
  EXPECT_EQ(Store::Main().GetString(Key("BestTime")), "00:50:00");
  EXPECT_EQ(hud->CountInfo("New best time!"), 0);
  // Here the lap counter holds the time left, 10 less 2, and not the time ridden. Such an 8 would
  // beat the stored 50, which is why it must stay out of the store.
  EXPECT_NEAR(player->bestLapCounter(), 8, 0.05f) << "the in-race best lap is still kept";

  Runtime::Get().Reset();
  scene.reset();
  // The second half starts with an empty store, where even a first lap must not be saved.
  Store::Main().DeleteAll();
  StartRace(RaceType::Checkpoints, 0);
  Cross(player);
  EXPECT_FALSE(Store::Main().HasKey(Key("BestTimeFloat")));
}

TEST_F(StatisticsTest, ATimeTrialRacerNeverFinishesByLaps) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {});
  s.race->_raceType = RaceType::TimeTrial;
  // Begun directly and not through StartRace, so the player is fetched by hand two frames later.
  s.Begin();
  StepFrames(2);
  player = RaceScene::Player();
  for (int k = 0; k < 6; ++k) Cross(player);
  // Six crossings on top of the starting lap 1.
  EXPECT_EQ(player->lap, 7);
  EXPECT_FALSE(player->finishedRace);
}

TEST_F(StatisticsTest, ADriftRaceWithATimeLimitEndsWhenTheTimeIsUp) {
  RaceScene& s = MakeScene();
  s.race->timeLimit = true;
  s.race->driftTimeLimit = 60;
  StartRace(RaceType::Drift, 0);
  // Stops a tenth of a second before the 60-second limit; the next step ends a tenth after it.
  RunSeconds(59.9f);
  EXPECT_FALSE(player->finishedRace);
  RunSeconds(0.2f);
  EXPECT_TRUE(player->finishedRace);
  EXPECT_TRUE(s.race->raceCompleted);
}

TEST_F(StatisticsTest, AFinishedRacerGoesOnUnderTheOpponentDriverOrStops) {
  for (bool keepDriving : {true, false}) {
    SCOPED_TRACE(keepDriving);
    Runtime::Get().Reset();
    scene.reset();
    RaceScene& s = MakeScene();
    s.UseVehicles(10, {});
    // The driver is on the template but switched off, so an enabled one after the finish can only
    // have been switched on by the race.
    s.race->playerCar->AddComponent<testing::FakeOpponentControl>()->SetEnabled(false);
    s.race->continueAfterFinish = keepDriving;
    s.race->totalLaps = 1;
    StartRace(RaceType::Circuit, 0);
    auto* driver = player->GetComponent<testing::FakeOpponentControl>();
    EXPECT_FALSE(driver->enabled());
    Cross(player);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_EQ(driver->enabled(), keepDriving);
  }
}

// No scene is made here, so there is no race for the component to find. It switches itself off,
// and `lap` stays at 0 where a racer in a race begins at 1.
TEST_F(StatisticsTest, WithoutARaceTheStatisticsStayInert) {
  SceneObject* bike = SceneObject::Create("Bike");
  auto* stats = bike->AddComponent<Statistics>();
  StepFrames(2);
  EXPECT_FALSE(stats->enabled());
  EXPECT_EQ(stats->lap, 0);
}

}  // namespace
}  // namespace apex
