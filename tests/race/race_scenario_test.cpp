// Headless races on a circular test track: racers ride the route through real triggers and real
// physics, and each race type ends as its rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ads/my_ads_manager.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_service.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_settings.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "support/race/fake_race_ui.h"
#include "support/race/race_fixture.h"
#include "support/race/route_driver.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

using testing::FakeRaceUI;
using testing::RaceScene;
using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// Shared steps for whole races: Prepare builds the scene and its field, StartRace runs it up to
// the start, and RunRace steps it while recording who leaves the race and when. Prepare must come
// first, because StartRace and Standings read the scene it makes. Race options such as totalLaps
// go between Prepare and StartRace, so that they are in place before the scene begins.
class RaceScenarioTest : public testing::RaceTest {
 protected:
  /// The player and opponents at the given speeds (world units per second); the player starts
  /// from slot 1 and the opponents fill the rest in list order.
  RaceScene& Prepare(RaceType type, float playerSpeed, const std::vector<float>& opponentSpeeds) {
    hud = AddService<FakeRaceUI>("HUD");
    RaceScene& s = MakeScene();
    s.UseVehicles(playerSpeed, opponentSpeeds);
    s.race->_raceType = type;
    // The player is counted on top of the list: speeds {20, 18, 17} give four racers.
    s.race->totalRacers = static_cast<int>(opponentSpeeds.size()) + 1;
    // A fixed grid keeps the names predictable: the tests count on Opponent1 having the first
    // speed in the list, Opponent2 the second, and so on.
    s.race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
    s.race->playerStartRank = 1;
    s.race->_aiSpawnType = RaceManager::AISpawnType::Order;
    return s;
  }
  /// Runs until the racers are released; returns the game time of the start.
  float StartRace() {
    scene->Begin();
    // A start that does not come within 10 seconds is recorded with EXPECT, since the ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(RunUntil([&] { return scene->race->raceStarted; }, 10));
    return Time::time;
  }
  /// Runs frames until `done` holds, noting every racer as it finishes or is knocked out.
  template <typename Fn>
  bool RunRace(Fn done, float seconds) {
    // The recording sits inside the stop condition, so it runs at each check. The result is false
    // when the time runs out before `done` holds.
    return RunUntil(
        [&] {
          for (Statistics* racer : RaceScene::Racers()) {
            Ref<Statistics> ref(racer);
            // The flags on a racer stay set after the event, so this lookup is what keeps a racer
            // from being added again on later checks.
            auto noted = [&](const std::vector<Ref<Statistics>>& list) {
              return std::find(list.begin(), list.end(), ref) != list.end();
            };
            // A knockout takes precedence: a racer with both flags set goes into `knockouts` and
            // is not added to `finishers`.
            if (racer->knockedOut && !noted(knockouts)) {
              knockouts.push_back(ref);
              knockoutTimes.push_back(Time::time);
            } else if (racer->finishedRace && !racer->knockedOut && !noted(finishers)) {
              finishers.push_back(ref);
            }
          }
          // Asked after the lists are updated, so a condition like `finishers.size() == 4` already
          // sees the racers noted in this check.
          return done();
        },
        seconds);
  }
  // A snapshot of the rank table, first place at index 0. Later sorts do not change it, so take a
  // new one after more frames have run.
  std::vector<SceneObject*> Standings() const {
    std::vector<SceneObject*> rows;
    for (const RankManager::Ranker& r : scene->ranks->racerRanks) rows.push_back(r.racer.get());
    return rows;
  }

  FakeRaceUI* hud = nullptr;
  // The three lists are filled by RunRace in the order of the events and are not cleared between
  // calls, so a second RunRace in the same test adds to them.
  std::vector<Ref<Statistics>> finishers;
  std::vector<Ref<Statistics>> knockouts;
  // Runs parallel to `knockouts`: entry k is the game time at which knockouts[k] was noted.
  std::vector<float> knockoutTimes;
};

TEST_F(RaceScenarioTest, AFourRacerCircuitRaceEndsInCrossingOrder) {
  RaceScene& s = Prepare(RaceType::Circuit, 19, {20, 18, 17});
  s.race->totalLaps = 3;
  StartRace();
  // Waits for all four racers rather than for raceCompleted, because the player finishes second
  // and that already ends the race. The assertion also guards the indexing of `finishers` below.
  ASSERT_TRUE(RunRace([&] { return finishers.size() == 4; }, 150));

  Statistics* player = RaceScene::Player();
  EXPECT_TRUE(s.race->raceCompleted);
  RunSeconds(3.5f);
  EXPECT_EQ(s.race->_raceState, RaceState::Complete);
  std::vector<SceneObject*> rows = Standings();
  ASSERT_EQ(rows.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k], finishers[k]->gameObject());
    EXPECT_EQ(finishers[k]->rank, static_cast<int>(k) + 1);
    // `lap` is the number of the lap being ridden and starts at 1, so three completed laps leave
    // it at 4.
    EXPECT_EQ(finishers[k]->lap, 4);
    EXPECT_NE(finishers[k]->bestLapTime, "");
  }
  // All four racers enter a last lap, yet the message is shown once: it belongs to the player's
  // lap alone.
  EXPECT_EQ(hud->CountInfo("Final Lap!"), 1);
  EXPECT_EQ(hud->finishImages, 1);
  EXPECT_EQ(finishers[0]->gameObject()->name, "Opponent1") << "the fastest racer wins";
  EXPECT_EQ(player->rank, 2);
}

TEST_F(RaceScenarioTest, AnAdvertComesOnlyWhenThePlayersRaceEnds) {
  // Adverts ready from the first frames on: none may cover the race while the player rides,
  // not even when a faster opponent finishes first.
  LocalAdSettings settings;
  // A short load time matters here: with an advert ready early, a missing card means it was held
  // back and not that it was still loading.
  settings.loadSeconds = 0.1f;
  AdService::Set(std::make_unique<LocalAdService>(settings));
  AddService<MyAdsManager>("Ads");
  RaceScene& s = Prepare(RaceType::Circuit, 18, {20});
  s.race->totalLaps = 2;
  StartRace();
  Statistics* player = RaceScene::Player();
  Statistics* opponent = nullptr;
  // With two racers in the scene, the one that is not the player is the opponent.
  for (Statistics* racer : RaceScene::Racers())
    if (racer != player) opponent = racer;
  ASSERT_NE(opponent, nullptr);
  bool opponentFinishedFirst = false;
  ASSERT_TRUE(RunRace(
      [&] {
        // Returning before the card check leaves out the frame in which the player finishes, since
        // from then on the card is expected.
        if (player->finishedRace) return true;
        // Latched, so it records that the opponent had finished during a check in which the player
        // was still riding.
        opponentFinishedFirst = opponentFinishedFirst || opponent->finishedRace;
        EXPECT_EQ(SceneObject::Find(LocalAdScreen::kRootName), nullptr) << Time::time;
        return false;
      },
      120));
  EXPECT_TRUE(opponentFinishedFirst);
  EXPECT_NE(SceneObject::Find(LocalAdScreen::kRootName), nullptr) << "the card at the finish";
  EXPECT_EQ(player->rank, 2);
  // The ad service is global, so it is taken out again to keep it from reaching later tests.
  AdService::Set(nullptr);
}

TEST_F(RaceScenarioTest, LapKnockoutDropsTheLastRacerEveryLap) {
  RaceScene& s = Prepare(RaceType::LapKnockout, 20, {19, 18, 17});
  StartRace();
  // The test sets no lap count. Four racers need three knockouts to leave one, and with one
  // knockout per lap that makes three laps.
  EXPECT_EQ(s.race->totalLaps, 3);
  ASSERT_TRUE(RunRace([&] { return s.race->raceCompleted; }, 150));
  // A condition that never holds turns RunRace into a wait that still records, so a knockout
  // flagged around the moment of completion is caught too. The false result is expected.
  RunRace([&] { return false; }, 1);

  ASSERT_EQ(knockouts.size(), 3u);
  EXPECT_EQ(knockouts[0]->gameObject()->name, "Opponent3");
  EXPECT_EQ(knockouts[1]->gameObject()->name, "Opponent2");
  EXPECT_EQ(knockouts[2]->gameObject()->name, "Opponent1") << "by the leader's last crossing";
  for (const Ref<Statistics>& out : knockouts)
    EXPECT_EQ(hud->CountInfo(out->racerDetails.racerName + " knocked out."), 1);
  Statistics* player = RaceScene::Player();
  EXPECT_TRUE(player->finishedRace);
  EXPECT_FALSE(player->knockedOut);
  // currentRacers counts those still in the race, while totalRacers keeps the size of the starting
  // field.
  EXPECT_EQ(s.ranks->currentRacers, 1);
  EXPECT_EQ(s.ranks->totalRacers, 4);
  EXPECT_EQ(Standings()[0], player->gameObject());
  EXPECT_EQ(Standings()[1], knockouts[2]->gameObject()) << "latest knockout first";
  EXPECT_EQ(Standings()[3], knockouts[0]->gameObject());
  EXPECT_TRUE(hud->failTitles.empty());
}

TEST_F(RaceScenarioTest, TheSlowestPlayerIsKnockedOutAfterTheFirstLap) {
  RaceScene& s = Prepare(RaceType::LapKnockout, 15, {20, 19, 18});
  StartRace();
  ASSERT_TRUE(RunRace([&] { return !knockouts.empty(); }, 60));
  Statistics* player = RaceScene::Player();
  EXPECT_EQ(knockouts[0].get(), player);
  EXPECT_EQ(s.race->_raceState, RaceState::KnockedOut);
  EXPECT_EQ(hud->failTitles, (std::vector<std::string>{"KNOCKED OUT"}));
  EXPECT_EQ(hud->failReasons, (std::vector<std::string>{"You were knocked out of the race."}));
  EXPECT_EQ(hud->CountInfo("You knocked out."), 1);
  // The layer is read from the vehicle's first child. A knocked-out vehicle sits on
  // IgnoreCollision, the same layer a respawned one has for a while.
  EXPECT_EQ(player->transform()->GetChild(0)->gameObject()->layer(),
            Layers::NameToLayer("IgnoreCollision"));
  EXPECT_EQ(s.ranks->currentRacers, 3);
}

TEST_F(RaceScenarioTest, EliminationRemovesTheLastRacerEveryThirtySeconds) {
  RaceScene& s = Prepare(RaceType::Elimination, 20, {19, 18, 17});
  // A high lap count leaves the ending to the elimination clock, so that no racer gets through its
  // laps before 90 s.
  s.race->totalLaps = 20;
  float start = StartRace();
  ASSERT_TRUE(RunRace([&] { return s.race->raceCompleted; }, 100));

  ASSERT_EQ(knockouts.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // One knockout falls at the end of each period: k = 0 is due at 30 s, k = 1 at 60 s and k = 2
    // at 90 s after the start.
    EXPECT_NEAR(knockoutTimes[k] - start, 30.0f * static_cast<float>(k + 1), 0.1f);
    EXPECT_EQ(hud->CountInfo(knockouts[k]->racerDetails.racerName + " eliminated."), 1);
  }
  EXPECT_EQ(knockouts[0]->gameObject()->name, "Opponent3");
  EXPECT_EQ(knockouts[2]->gameObject()->name, "Opponent1");
  Statistics* player = RaceScene::Player();
  EXPECT_TRUE(player->finishedRace) << "the last racer left wins at 90 s";
  EXPECT_NEAR(Time::time - start, 90, 0.1f);
  EXPECT_EQ(player->rank, 1);
}

TEST_F(RaceScenarioTest, AnEliminatedPlayerWatchesTheOthersGoUntilOneIsLeft) {
  RaceScene& s = Prepare(RaceType::Elimination, 15, {20, 19, 18});
  s.race->totalLaps = 20;
  float start = StartRace();
  // Stops on the third knockout because raceCompleted stays false once the player is out. The
  // player goes at 30 s, and two opponents follow at 60 s and 90 s.
  ASSERT_TRUE(RunRace([&] { return knockouts.size() == 3; }, 100));
  EXPECT_EQ(knockouts[0].get(), RaceScene::Player());
  EXPECT_EQ(hud->failTitles, (std::vector<std::string>{"ELIMINATED"}));
  EXPECT_EQ(hud->failReasons, (std::vector<std::string>{"You were eliminated from the race."}));
  EXPECT_EQ(hud->CountInfo("You eliminated."), 1);
  EXPECT_NEAR(knockoutTimes[2] - start, 90, 0.1f);
  // Longer than one 30-second period, so a further elimination would show up in `knockouts`.
  RunRace([&] { return false; }, 40);
  EXPECT_EQ(knockouts.size(), 3u) << "the last opponent is never eliminated";
  EXPECT_FALSE(s.race->raceCompleted);
  EXPECT_EQ(s.race->_raceState, RaceState::KnockedOut);
}

TEST_F(RaceScenarioTest, EliminationAloneFinishesAfterTheFirstPeriod) {
  RaceScene& s = Prepare(RaceType::Elimination, 15, {});
  s.race->totalLaps = 20;
  float start = StartRace();
  float realStart = Time::realtimeSinceStartup;
  // A paused race does not advance the elimination clock.
  RunSeconds(10);
  // PauseRace is a toggle: this call pauses the race and the one after the wait resumes it.
  s.race->PauseRace();
  RunSeconds(5);
  s.race->PauseRace();
  ASSERT_TRUE(RunRace([&] { return s.race->raceCompleted; }, 40));
  EXPECT_TRUE(knockouts.empty());
  // The two clocks split on the pause: 10 s before it and 20 s after it make 30 s of game time,
  // and the 5 s pause brings real time to 35 s.
  EXPECT_NEAR(Time::time - start, 30, 0.1f);
  EXPECT_NEAR(Time::realtimeSinceStartup - realStart, 35, 0.1f);
}

TEST_F(RaceScenarioTest, ACheckpointsRaceTimesOutTheSlowRacers) {
  RaceScene& s = Prepare(RaceType::Checkpoints, 20, {12, 10});
  // The gates are a quarter of a lap apart and each adds 6 s. A racer that needs longer than 6 s
  // per quarter uses up its reserve, while a faster one builds it up.
  for (float f : {0.125f, 0.375f, 0.625f, 0.875f})
    s.AddCheckpoint(f, Checkpoint::CheckpointType::TimeCheckpoint, 6);
  s.race->initialCheckpointTime = 8;
  s.race->totalLaps = 2;
  StartRace();
  ASSERT_TRUE(RunRace([&] { return s.race->raceCompleted; }, 100));

  ASSERT_EQ(knockouts.size(), 2u);
  EXPECT_EQ(knockouts[0]->gameObject()->name, "Opponent2");
  EXPECT_EQ(knockouts[1]->gameObject()->name, "Opponent1");
  for (const Ref<Statistics>& out : knockouts)
    EXPECT_EQ(hud->CountInfo(out->racerDetails.racerName + " timed out."), 1);
  Statistics* player = RaceScene::Player();
  EXPECT_EQ(player->checkpoint, 8) << "four time checkpoints in each of two laps";
  EXPECT_EQ(hud->CountInfo("+ 00:06:00"), 8);
  EXPECT_TRUE(player->finishedRace);
  EXPECT_EQ(player->rank, 1);
  EXPECT_EQ(s.ranks->currentRacers, 1);
}

TEST_F(RaceScenarioTest, SpeedTrapsAddUpTheMeasuredSpeeds) {
  RaceScene& s = Prepare(RaceType::SpeedTrap, 10, {15});
  s.AddCheckpoint(0.3f, Checkpoint::CheckpointType::Speedtrap);
  s.AddCheckpoint(0.6f, Checkpoint::CheckpointType::Speedtrap);
  // The components go on the templates before the start, so that the racers made from them carry a
  // speed source for the traps.
  for (Ref<SceneObject>& templ :
       std::vector<Ref<SceneObject>>{s.race->playerCar, s.race->opponentCars[0]})
    templ->AddComponent<CarPhysicsController>()->externalControl = true;
  s.race->totalLaps = 5;
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
  StartRace();
  Statistics* player = RaceScene::Player();
  Statistics* rival = RaceScene::Racer("Opponent1");
  ASSERT_TRUE(RunRace([&] { return player->speedRecord >= 72; }, 60));
  EXPECT_FLOAT_EQ(player->speedRecord, 72) << "two traps at 10 units/s, 36 km/h each";
  EXPECT_EQ(hud->CountInfo("+ 36KMH"), 2);
  // 15 units/s is 54 km/h, so two traps give 108. The faster rival may have passed a further trap
  // by now, hence the lower bound.
  EXPECT_GE(rival->speedRecord, 108);
  // Positions are written twice a second, so 0.6 s is enough for the new records to reach the
  // ranks.
  RunSeconds(0.6f);
  EXPECT_EQ(Standings()[0], rival->gameObject());
  EXPECT_EQ(rival->rank, 1);
}

// A player on a motorbike that reads mph and a rival in a car that reads km/h: the traps measure
// both in the player's unit, so the faster racer leads whatever its speedometer shows, and the
// messages name the unit the number is in.
TEST_F(RaceScenarioTest, SpeedTrapsRankMixedUnitsByRealSpeedInThePlayersUnit) {
  RaceScene& s = Prepare(RaceType::SpeedTrap, 20, {15});
  s.AddCheckpoint(0.3f, Checkpoint::CheckpointType::Speedtrap);
  s.AddCheckpoint(0.6f, Checkpoint::CheckpointType::Speedtrap);
  s.race->playerCar->AddComponent<Motorbike_Controller>()->_speedUnit = SpeedUnit::MPH;
  s.race->opponentCars[0]->AddComponent<Car_Controller>()->_speedUnit = SpeedUnit::KPH;
  s.race->totalLaps = 5;
  // Set to the unit the player does not use, so the check after the start proves that starting the
  // race switched it.
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
  StartRace();
  EXPECT_EQ(CarPhysicsSettings::speedUnit, CarPhysicsSpeedUnit::MPH);
  Statistics* player = RaceScene::Player();
  Statistics* rival = RaceScene::Racer("Opponent1");
  // 20 units/s is 45 mph; the rival's 15 units/s reads 54 on its own km/h dial, 34 mph here.
  ASSERT_TRUE(RunRace([&] { return player->speedRecord >= 90 && rival->speedRecord >= 68; }, 60));
  // The readings are whole numbers before they are added: 20 units/s is about 44.7 mph and counts
  // as 45, twice 90. The unrounded sum would be about 89.5.
  EXPECT_FLOAT_EQ(player->speedRecord, 90);
  EXPECT_FLOAT_EQ(rival->speedRecord, 68);
  EXPECT_EQ(hud->CountInfo("+ 45MPH"), 2);
  RunSeconds(0.6f);
  EXPECT_EQ(player->rank, 1);
  EXPECT_EQ(rival->rank, 2);
  // The unit is static and outlives the scene, so it is put back for the tests that follow.
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
}

TEST_F(RaceScenarioTest, RidingBackwardsRaisesTheWrongWayFlagOnlyAtSpeed) {
  struct Case {
    float speed;
    bool wrongWay;
  };
  for (auto [speed, wrongWay] : {Case{6, true}, Case{4, false}}) {
    SCOPED_TRACE(speed);
    // Both cases run in one test, so the runtime and the old scene are dropped first and Prepare
    // builds a new one.
    Runtime::Get().Reset();
    scene.reset();
    RaceScene& s = Prepare(RaceType::Circuit, speed, {});
    // Set on the template before the start, so the spawned player rides in reverse from its first
    // frame.
    s.race->playerCar->GetComponent<testing::RouteDriver>()->reverse = true;
    StartRace();
    Statistics* player = RaceScene::Player();
    RunSeconds(0.5f);
    EXPECT_FALSE(player->goingWrongway);
    // Three seconds is well beyond the second of wrong-way riding that raises the flag, so a
    // timeout at speed 4 means it is not coming.
    bool raised = RunUntil([&] { return player->goingWrongway; }, 3);
    EXPECT_EQ(raised, wrongWay);
  }
}

}  // namespace
}  // namespace apex
