// Race quality on the bundled tracks, measured through in-process headless races: every racer
// finishes, few automatic respawns, nobody stands still for long, Hard is faster than Easy; and
// what the race report itself promises (laps, respawns, extra grid slots, repeatability).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main/game_types.h"
#include "main/headless_race.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class RaceQualityTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    EngineSetup::RegisterEngineTypes();
    RegisterGameTypes();
    Content::SetUserRoot("");
    Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
    Content::Clear();
    Status settings = EngineSetup::LoadSettings();
    ASSERT_TRUE(settings.ok()) << settings.error();
    ContentSceneLoader::Install();
  }
  void TearDown() override {
    Content::Clear();
    Physics::ResetSettings();
    RuntimeTest::TearDown();
  }

  /// A 4-racer race run until every racer is done; a fresh runtime for each.
  HeadlessRaceReport Race(const std::string& track, const std::string& vehicle,
                          const std::string& difficulty, int laps, uint64_t seed) {
    Runtime::Get().Reset();
    HeadlessRaceOptions o;
    o.track = track;
    o.vehicle = vehicle;
    o.difficulty = difficulty;
    o.laps = laps;
    o.opponents = 3;
    o.seed = seed;
    o.untilAllFinished = true;
    o.print = false;
    return HeadlessRace::Race(o);
  }
};

std::string Describe(const HeadlessRaceReport& report) {
  std::string out;
  for (const HeadlessRacerReport& r : report.racers) {
    out += r.racer + " (" + r.vehicle + "): " + (r.finished ? "finished" : "not finished") +
           ", laps " + std::to_string(r.laps) + ", respawns " + std::to_string(r.respawns) +
           ", longest standstill " + std::to_string(r.longestStandstill) + " s\n";
  }
  return out;
}

/// Mean lap of the opponents: the difficulty is theirs, the player's vehicle keeps its own
/// driver settings whatever the race's difficulty.
double MeanOpponentLap(const HeadlessRaceReport& report) {
  double sum = 0;
  int count = 0;
  for (const HeadlessRacerReport& r : report.racers)
    if (!r.player)
      for (float lap : r.lapTimes) sum += lap, ++count;
  return count > 0 ? sum / count : 0;
}

// One seeded race per track with a motorbike and with a car: everyone finishes, nobody stands
// still for more than 10 s, and automatic respawns stay at 0.2 per racer and race or fewer.
TEST_F(RaceQualityTest, EveryRacerFinishesOnEveryTrackWithABikeAndACar) {
  struct Case {
    const char* track;
    const char* vehicle;
  };
  int racerRaces = 0, respawns = 0;
  for (Case c :
       {Case{"Coastline", "RoadBike"}, Case{"Coastline", "Coupe"}, Case{"Ridge", "DirtBike"},
        Case{"Ridge", "Hatch"}, Case{"Dustbowl", "RoadBike"}, Case{"Dustbowl", "Coupe"}}) {
    SCOPED_TRACE(std::string(c.track) + " / " + c.vehicle);
    HeadlessRaceReport report = Race(c.track, c.vehicle, "Medium", 1, 3);
    ASSERT_EQ(report.exitCode, HeadlessRace::kExitOk) << Describe(report);
    ASSERT_EQ(report.racers.size(), 4u);
    EXPECT_TRUE(report.ended);
    for (const HeadlessRacerReport& r : report.racers) {
      EXPECT_TRUE(r.finished) << Describe(report);
      EXPECT_EQ(r.laps, 1) << r.racer;
      EXPECT_LE(r.longestStandstill, 10.0f) << Describe(report);
      ++racerRaces;
      respawns += r.respawns;
    }
  }
  EXPECT_LE(static_cast<double>(respawns) / racerRaces, 0.2) << respawns << " respawns";
}

// The opponents' mean lap at Hard is at least 5% below the one at Easy.
TEST_F(RaceQualityTest, HardOpponentsLapFasterThanEasyOnes) {
  for (const char* track : {"Coastline", "Ridge"}) {
    SCOPED_TRACE(track);
    HeadlessRaceReport easy = Race(track, "Coupe", "Easy", 1, 5);
    HeadlessRaceReport hard = Race(track, "Coupe", "Hard", 1, 5);
    ASSERT_EQ(easy.exitCode, HeadlessRace::kExitOk) << Describe(easy);
    ASSERT_EQ(hard.exitCode, HeadlessRace::kExitOk) << Describe(hard);
    double easyLap = MeanOpponentLap(easy), hardLap = MeanOpponentLap(hard);
    ASSERT_GT(easyLap, 0);
    EXPECT_LE(hardLap, 0.95 * easyLap) << "easy " << easyLap << " s, hard " << hardLap << " s";
  }
}

// Lap times add up to the race time, a respawn asked for mid-race is counted for that racer
// alone, and the same seed gives the same report again in the same process.
TEST_F(RaceQualityTest, ReportCountsLapsAndRespawnsAndRepeatsForTheSameSeed) {
  // `respawnAt` > 0: the race respawns the player once that many seconds after the start.
  auto run = [&](int laps, float respawnAt, int* counted) {
    Runtime::Get().Reset();
    HeadlessRaceOptions o;
    o.track = "Dustbowl";
    o.vehicle = "Hatch";
    o.difficulty = "Hard";
    o.laps = laps;
    o.opponents = 3;
    o.seed = 11;
    o.print = false;
    bool asked = false;
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      if (respawnAt <= 0 || asked || f.raceSeconds < respawnAt) return;
      asked = true;
      SceneObject* player = SceneObject::FindWithTag("Player");
      auto* stats = player ? player->GetComponent<Statistics>() : nullptr;
      if (!stats || !RaceManager::instance) return;
      int before = stats->respawnCount;
      RaceManager::instance->RespawnRacer(player->transform(), stats->lastPassedNode, 3);
      *counted = stats->respawnCount - before;
    };
    return HeadlessRace::Race(o);
  };
  HeadlessRaceReport first = run(2, 0, nullptr);
  ASSERT_EQ(first.exitCode, HeadlessRace::kExitOk) << Describe(first);
  const HeadlessRacerReport* player = nullptr;
  for (const HeadlessRacerReport& r : first.racers)
    if (r.player) player = &r;
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->finished);
  ASSERT_EQ(player->laps, 2);
  EXPECT_NEAR(player->lapTimes[0] + player->lapTimes[1], player->totalSeconds, 0.05f);
  EXPECT_FLOAT_EQ(std::min(player->lapTimes[0], player->lapTimes[1]), player->bestLapSeconds);
  EXPECT_EQ(first.laps, 2);
  EXPECT_GT(first.raceFrames, 0);

  HeadlessRaceReport again = run(2, 0, nullptr);
  ASSERT_EQ(again.racers.size(), first.racers.size());
  for (size_t i = 0; i < first.racers.size(); ++i) {
    SCOPED_TRACE(first.racers[i].racer);
    EXPECT_EQ(again.racers[i].racer, first.racers[i].racer);
    EXPECT_EQ(again.racers[i].lapTimes, first.racers[i].lapTimes);
    EXPECT_EQ(again.racers[i].totalSeconds, first.racers[i].totalSeconds);
    EXPECT_EQ(again.racers[i].longestStandstill, first.racers[i].longestStandstill);
  }

  // A respawn the race carries out mid-race counts once for that racer.
  int counted = -1;
  HeadlessRaceReport respawned = run(1, 20, &counted);
  ASSERT_EQ(respawned.exitCode, HeadlessRace::kExitOk);
  EXPECT_EQ(counted, 1);
  for (const HeadlessRacerReport& r : respawned.racers) {
    if (r.player) {
      EXPECT_GE(r.respawns, 1);
    }
  }
}

// A field larger than the track's grid: the extra slots continue the grid behind the last one,
// every racer gets a slot of its own on the road, and the race runs with all of them.
TEST_F(RaceQualityTest, ExtraGridSlotsSeatALargerField) {
  Runtime::Get().Reset();
  HeadlessRaceOptions o;
  o.track = "Dustbowl";
  o.vehicle = "RoadBike";
  o.laps = 1;
  o.opponents = 11;
  o.extraGridSlots = 4;
  o.print = false;
  std::vector<Vector3> grid;
  o.onFrame = [&](const HeadlessRaceFrame& f) {
    if (!grid.empty() || !RaceManager::instance) return;
    EXPECT_EQ(f.racers, 12);
    for (const Ref<Transform>& slot : RaceManager::instance->spawnpoints)
      grid.push_back(slot->position());
  };
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, HeadlessRace::kExitOk);
  EXPECT_EQ(report.racers.size(), 12u);
  ASSERT_EQ(grid.size(), 12u);
  for (size_t k = 2; k < grid.size(); ++k) {
    SCOPED_TRACE(k);
    // Rows of two: each slot a row behind the one two places ahead, never on top of another.
    float behind = Vector3::Distance(grid[k], grid[k - 2]);
    EXPECT_GT(behind, 4.0f);
    EXPECT_LT(behind, 12.0f);
    for (size_t j = 0; j < k; ++j) EXPECT_GT(Vector3::Distance(grid[k], grid[j]), 3.0f);
  }
  for (const HeadlessRacerReport& r : report.racers)
    if (r.player) {
      EXPECT_TRUE(r.finished);
    }
}

// The field asked for is the field raced on every track: the track's own grid when it is large
// enough, slots behind it when not (a field of 20 once raced 9), each racer on a slot of its own.
TEST_F(RaceQualityTest, OpponentsGiveTheFieldAskedForOnEveryTrack) {
  for (const char* track : {"Coastline", "Ridge", "Dustbowl"}) {
    for (int opponents : {0, 8, 19}) {
      SCOPED_TRACE(std::string(track) + " with " + std::to_string(opponents) + " opponents");
      Runtime::Get().Reset();
      HeadlessRaceOptions o;
      o.track = track;
      o.laps = 1;
      o.opponents = opponents;
      o.print = false;
      o.stopAfterRaceSeconds = 0.5f;
      int racers = 0;
      std::vector<Vector3> grid;
      o.onFrame = [&](const HeadlessRaceFrame& f) {
        if (racers > 0 || !f.raceStarted || !RaceManager::instance) return;
        racers = f.racers;
        for (const Ref<Transform>& slot : RaceManager::instance->spawnpoints)
          if (slot) grid.push_back(slot->position());
      };
      HeadlessRaceReport report = HeadlessRace::Race(o);
      EXPECT_EQ(racers, opponents + 1);
      EXPECT_EQ(report.racers.size(), static_cast<size_t>(opponents + 1));
      for (size_t k = 0; k < grid.size() && k < static_cast<size_t>(opponents + 1); ++k)
        for (size_t j = 0; j < k; ++j) EXPECT_GT(Vector3::Distance(grid[k], grid[j]), 3.0f);
    }
  }
}

// Balance on each bundled track: the opponent driver rides each vehicle alone through one seeded
// three-lap race; the mean laps lie within 8% of each other, and each dearer vehicle (the menu's
// order, cheapest first) laps faster than the one before it by at least half a percent, a clear
// margin rather than noise. Where the track has unpaved stretches, the dirt bike is the quickest
// over them: it gains there, yet loses more than that on the road.
struct BalanceCase {
  const char* track;
  bool unpaved;  ///< the track has unpaved stretches
};

class VehicleBalanceTest : public RaceQualityTest,
                           public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(VehicleBalanceTest, VehiclesLapWithinEightPercentInPriceOrderAndTheDirtBikeGainsOffRoad) {
  const char* vehicles[] = {"DirtBike", "Hatch", "Coupe", "RoadBike"};
  std::vector<double> laps, unpaved;
  std::string table;
  for (const char* vehicle : vehicles) {
    Runtime::Get().Reset();
    HeadlessRaceOptions o;
    o.track = GetParam().track;
    o.vehicle = vehicle;
    o.laps = 3;
    o.opponents = 0;
    o.seed = 1;
    o.print = false;
    HeadlessRaceReport report = HeadlessRace::Race(o);
    ASSERT_EQ(report.exitCode, HeadlessRace::kExitOk) << vehicle;
    ASSERT_EQ(report.racers.size(), 1u);
    const HeadlessRacerReport& r = report.racers[0];
    ASSERT_TRUE(r.finished) << vehicle;
    ASSERT_EQ(r.lapTimes.size(), 3u) << vehicle;
    double sum = 0;
    for (float lap : r.lapTimes) sum += lap;
    laps.push_back(sum / 3);
    unpaved.push_back(r.unpavedSeconds / 3.0);
    table += std::string(vehicle) + " " + std::to_string(laps.back()) + " s a lap, " +
             std::to_string(unpaved.back()) + " s of it unpaved\n";
  }
  double fastest = *std::min_element(laps.begin(), laps.end());
  double slowest = *std::max_element(laps.begin(), laps.end());
  EXPECT_LE(slowest, 1.08 * fastest) << table;
  for (size_t v = 1; v < laps.size(); ++v)
    EXPECT_LT(laps[v], 0.995 * laps[v - 1])
        << vehicles[v] << " is dearer than " << vehicles[v - 1] << "\n"
        << table;
  if (!GetParam().unpaved) {
    for (double seconds : unpaved) EXPECT_EQ(seconds, 0) << table;
    return;
  }
  ASSERT_GT(unpaved[0], 0) << table;
  for (size_t v = 1; v < unpaved.size(); ++v)
    EXPECT_LT(unpaved[0], unpaved[v])
        << "the dirt bike is slower than the " << vehicles[v] << " where the road is unpaved\n"
        << table;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, VehicleBalanceTest,
                         ::testing::Values(BalanceCase{"Coastline", false},
                                           BalanceCase{"Ridge", false},
                                           BalanceCase{"Dustbowl", true}),
                         [](const auto& param) { return std::string(param.param.track); });

}  // namespace
}  // namespace apex
