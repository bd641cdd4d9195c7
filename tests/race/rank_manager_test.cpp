// Standings: sort keys and ties, speed-trap order, drift medals, knocked-out rows, timing.
#include "race/rank_manager.h"

#include <gtest/gtest.h>

#include "ai/progress_tracker.h"
#include "race/drift_point_controller.h"
#include "support/race/race_fixture.h"

namespace apex {
namespace {

using testing::RaceScene;
using RaceType = RaceManager::RaceType;

// Works the rank table by hand: Spawn sets up idle racers, the test writes their completions,
// Update sorts the rows and SetCarRank then writes the places back to the racers. StatsOf takes a
// tracker index and Row a position in the sorted table, so the same number usually means two
// different racers.
class RankManagerTest : public testing::RaceTest {
 protected:
  /// Four racers on the grid, standing still, with their trackers frozen so the test sets the
  /// completions.
  void Spawn(RaceType type = RaceType::Circuit, int racers = 4) {
    RaceScene& s = MakeScene();
    // A test may have made the scene and picked its vehicles already, as the drift test does with
    // a lone player. MakeScene then returns that scene and its field is kept.
    if (!s.race->playerCar) s.UseVehicles(10, {10, 10, 10});
    s.race->_raceType = type;
    s.race->totalRacers = racers;
    s.race->showStartingGrid = true;
    s.Begin();
    StepFrames(1);
    ranks = s.ranks;
    for (Ref<ProgressTracker>& t : ranks->racerStats) {
      // An enabled tracker would overwrite the completion the test sets. The ranks go back to 0 so
      // that they do not tip the first sort.
      t->SetEnabled(false);
      t->raceCompletion = 0;
      t->_statistics->rank = 0;
    }
  }
  Statistics* StatsOf(size_t trackerIndex) const {
    return ranks->racerStats[trackerIndex]->_statistics.get();
  }
  SceneObject* Row(size_t row) const { return ranks->racerRanks[row].racer.get(); }

  // Set by Spawn and null until then, so StatsOf and Row need Spawn first.
  RankManager* ranks = nullptr;
};

TEST_F(RankManagerTest, EqualKeysAtTheStartListTheRacersInReverse) {
  Spawn();
  ASSERT_EQ(ranks->racerStats.size(), 4u);
  ranks->Update();
  // Row 0 holds tracker 3, row 1 tracker 2, and so on down to tracker 0.
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(Row(k), ranks->racerStats[3 - k]->gameObject()) << k;
  ranks->SetCarRank();
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(StatsOf(3 - k)->rank, static_cast<int>(k) + 1);
  // From then on the rank term keeps that order while the completions stay equal.
  for (int frame = 0; frame < 3; ++frame) {
    // Repeated because each SetCarRank writes the ranks that the next Update uses to break the
    // tie.
    ranks->Update();
    ranks->SetCarRank();
  }
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(StatsOf(3 - k)->rank, static_cast<int>(k) + 1);
}

TEST_F(RankManagerTest, TheRacerAheadKeepsItsPlaceOnATie) {
  Spawn();
  // Run both ways round, so the result cannot come from the order of the trackers.
  for (size_t first : {0u, 1u}) {
    SCOPED_TRACE(first);
    Statistics* a = StatsOf(first);
    Statistics* b = StatsOf(1 - first);
    ranks->racerStats[0]->raceCompletion = 12.34f;
    ranks->racerStats[1]->raceCompletion = 12.34f;
    a->rank = 2;
    b->rank = 3;
    ranks->Update();
    EXPECT_EQ(Row(0), a->gameObject());
    EXPECT_EQ(Row(1), b->gameObject());
    // The sort key is the completion less a ten-thousandth per rank: 12.34 becomes 12.3398 at rank
    // 2 and 12.3397 at rank 3, just enough to separate equal racers.
    EXPECT_NEAR(ranks->racerRanks[0].raceCompletion, 12.3398f, 1e-4f);
    EXPECT_NEAR(ranks->racerRanks[1].raceCompletion, 12.3397f, 1e-4f);
  }
}

TEST_F(RankManagerTest, ASpeedTrapRaceOrdersBySpeedWhateverTheProgress) {
  Spawn(RaceType::SpeedTrap);
  // Progress and speed disagree on purpose: tracker 0 leads by 90 to 10 in progress but trails by
  // 250 to 300 in speed.
  ranks->racerStats[0]->raceCompletion = 90;
  StatsOf(0)->speedRecord = 250;
  ranks->racerStats[1]->raceCompletion = 10;
  StatsOf(1)->speedRecord = 300;
  ranks->Update();
  EXPECT_EQ(Row(0), StatsOf(1)->gameObject());
  EXPECT_EQ(Row(1), StatsOf(0)->gameObject());
}

TEST_F(RankManagerTest, DriftMedalsFromThePointThresholds) {
  MakeScene().UseVehicles(10, {});
  Spawn(RaceType::Drift, 1);
  Statistics* player = RaceScene::Player();
  auto* scorer = player->GetComponent<DriftPointController>();
  ASSERT_NE(scorer, nullptr) << "the race gives the player a drift scorer";
  struct Case {
    float points;
    int medal;
  };
  // Each threshold belongs to the better medal: 10000 still gives 1 and 9999 gives 2. In a drift
  // race `rank` holds the medal and not a place, so a lone racer can have 4.
  for (auto [points, medal] :
       {Case{10000, 1}, {9999, 2}, {5000, 2}, {4999, 3}, {1000, 3}, {999, 4}, {0, 4}}) {
    scorer->totalDriftPoints = points;
    ranks->Update();
    ranks->SetCarRank();
    EXPECT_EQ(player->rank, medal) << points;
  }
}

TEST_F(RankManagerTest, KnockedOutRacersKeepFrozenRowsBelowTheActiveOnes) {
  Spawn();
  // Completions 40, 30, 20, 10 for trackers 0..3, ranked in that order.
  for (size_t k = 0; k < 4; ++k) ranks->racerStats[k]->raceCompletion = 40 - 10.0f * k;
  ranks->Update();
  ranks->SetCarRank();
  // The racers are held themselves, because the later checks follow them and not tracker
  // positions.
  Ref<Statistics> first = StatsOf(0), second = StatsOf(1), third = StatsOf(2), fourth = StatsOf(3);
  EXPECT_EQ(second->rank, 2);

  // Second place times out: it leaves the active rows, which close up above it.
  scene->race->KnockoutRacer(second);
  EXPECT_EQ(ranks->totalRacers, 4);
  EXPECT_EQ(ranks->currentRacers, 3);
  ASSERT_EQ(ranks->racerRanks.size(), 4u);
  // The row has moved to the bottom already, before another Update has run.
  EXPECT_EQ(Row(3), second->gameObject());
  first->GetComponent<ProgressTracker>()->raceCompletion = 5;  // the leader drops back
  ranks->Update();
  ranks->SetCarRank();
  // The active completions are now 20, 10 and 5, so third, fourth and first take the top rows.
  EXPECT_EQ(Row(0), third->gameObject());
  EXPECT_EQ(Row(1), fourth->gameObject());
  EXPECT_EQ(Row(2), first->gameObject());
  EXPECT_EQ(Row(3), second->gameObject());
  EXPECT_EQ(second->rank, 2) << "a knocked-out racer keeps its last rank";
  // Exactly 30, without a rank term, because second was sorted while its rank was still 0.
  EXPECT_FLOAT_EQ(ranks->racerRanks[3].raceCompletion, 30) << "the key of its last sort";
  // The last place is looked for among the active racers only, so it is row 2 here and not the
  // knocked-out racer on row 3.
  EXPECT_EQ(scene->race->GetLastPlace(), first.get());

  // The next knockout goes above the earlier one.
  scene->race->KnockoutRacer(scene->race->GetLastPlace());
  EXPECT_EQ(ranks->currentRacers, 2);
  ranks->Update();
  EXPECT_EQ(Row(2), first->gameObject());
  EXPECT_EQ(Row(3), second->gameObject());
  EXPECT_EQ(scene->race->GetLastPlace(), fourth.get());
  for (Statistics* racer : {first.get(), second.get()}) EXPECT_TRUE(racer->knockedOut);
}

TEST_F(RankManagerTest, KnockingOutTheLastLeavesItOnTheFourthRow) {
  Spawn();
  for (size_t k = 0; k < 4; ++k) ranks->racerStats[k]->raceCompletion = 40 - 10.0f * k;
  ranks->Update();
  ranks->SetCarRank();
  Statistics* last = scene->race->GetLastPlace();
  ASSERT_EQ(last, StatsOf(3));
  scene->race->KnockoutRacer(last);
  ranks->Update();
  ranks->SetCarRank();
  EXPECT_EQ(ranks->currentRacers, 3);
  EXPECT_EQ(Row(3), last->gameObject());
  // It keeps place 4 although only three racers are still active.
  EXPECT_EQ(last->rank, 4);
}

TEST_F(RankManagerTest, PositionsAreWrittenAfterATenthAndThenTwiceASecond) {
  RaceScene& s = MakeScene();
  s.UseVehicles(10, {10, 10, 10});
  s.race->showStartingGrid = true;
  s.Begin();
  StepFrames(1);
  // One frame is less than the first tenth of a second, so no place has been written yet.
  for (Statistics* racer : RaceScene::Racers()) EXPECT_EQ(racer->rank, 0);
  RunSeconds(0.12f);
  for (Statistics* racer : RaceScene::Racers()) EXPECT_GT(racer->rank, 0);

  // While paused no position is written.
  for (Ref<ProgressTracker>& t : s.ranks->racerStats) t->SetEnabled(false);
  Statistics* moved = s.ranks->racerStats[0]->_statistics.get();
  int before = moved->rank;
  // Picks a completion that must move the racer: a leader drops to the bottom with -50, and a
  // racer elsewhere goes to the top with 50.
  s.ranks->racerStats[0]->raceCompletion = before == 1 ? -50.0f : 50.0f;
  Time::timeScale = 0;
  // At a time scale of 0 these two seconds would cover four writes if the interval ran on real
  // time.
  RunSeconds(2);
  EXPECT_EQ(moved->rank, before);
  Time::timeScale = 1;
  RunSeconds(0.55f);
  EXPECT_EQ(moved->rank, before == 1 ? 4 : 1);
}

}  // namespace
}  // namespace apex
