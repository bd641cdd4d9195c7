// Time trials on a bundled track: the flying start, the ghost of the best lap after each lap, and
// the best lap kept beside the save for the next time trial.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ai/keyboard_driver.h"
#include "hud/race_ui.h"
#include "input/player_control.h"
#include "main/headless_race.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_text.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_storage.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

// Time trials on bundled content. The tests watch a race through its stop function, which is
// polled while the race runs, and look at the scene afterwards, which stays alive until the
// runtime is reset.
class TimeTrialTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    dir = fs::temp_directory_path() / ("apex_time_trial_" + std::to_string(getpid()));
    // The folder is only cleared, not created; the tests that save rely on the run to make it.
    fs::remove_all(dir);
  }
  void TearDown() override {
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
    fs::remove_all(dir);
  }
  // No vehicle or driver is named, so the defaults apply: the RoadBike, ridden by the opponent
  // driver.
  HeadlessRaceOptions Trial(int laps) {
    HeadlessRaceOptions o;
    o.track = "Coastline";
    o.raceType = "TimeTrial";
    o.laps = laps;
    o.seed = 3;
    o.print = false;
    return o;
  }
  // Null until a tagged player has been spawned, which the stop functions must allow for as they
  // are polled before that.
  static Statistics* Player() {
    SceneObject* p = SceneObject::FindWithTag("Player");
    return p ? p->GetComponent<Statistics>() : nullptr;
  }
  fs::path dir;
};

TEST_F(TimeTrialTest, TheClockStartsAtTheLineAtSpeedAndTheGhostRidesTheBestLap) {
  // Two laps are the least that show the whole cycle: the first makes a ghost, the second races it
  // and replaces it.
  HeadlessRaceOptions o = Trial(2);
  bool sawAutoDrive = false, runUpChecked = false, started = false;
  // Both starting values fail their checks at the end, so a race that never starts cannot pass.
  float startSpeed = 0, startDistance = 1e9f;
  // This reference turns empty when the object is destroyed, which is how the test later sees that
  // the first ghost is gone.
  Ref<SceneObject> firstGhost;
  bool sawFirstGhost = false;
  size_t firstLapFrames = 0;
  int ghostFramesChecked = 0;
  float worstGhostOffset = 0;
  // Returns false throughout: it only observes, and the race ends by itself after its laps.
  o.stop = [&] {
    RaceManager* race = RaceManager::instance;
    Statistics* player = Player();
    if (!race || !player) return false;
    if (RaceUI* hud = RaceUI::instance; hud && hud->racingUI.raceInfo)
      sawAutoDrive = sawAutoDrive || hud->racingUI.raceInfo->text == "Auto Drive...";
    if (!race->raceStarted) {
      // The run-up: no clock, the opponent driver riding, the start component waiting.
      EXPECT_EQ(player->currentLapTime, "00:00:00");
      EXPECT_EQ(player->totalTimeCounter(), 0);
      EXPECT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
      runUpChecked = true;
      return false;
    }
    // Taken once, on the first poll after the start, when the player should be crossing the line
    // at speed.
    if (!started) {
      started = true;
      startSpeed = player->GetComponent<Rigidbody>()->velocity().magnitude();
      SceneObject* line = SceneObject::FindWithTag("FinishLine");
      startDistance = (player->transform()->position() - line->transform()->position()).magnitude();
    }
    GhostVehicle* recorder = player->GetComponent<GhostVehicle>();
    SceneObject* ghost = race->activeGhostCar;
    // No save file is given, so no ghost from an earlier run can appear on this lap.
    if (player->lap == 1) {
      EXPECT_EQ(ghost, nullptr) << "no ghost before the first timed lap";
      return false;
    }
    if (player->lap == 2 && ghost) {
      if (!sawFirstGhost) {
        sawFirstGhost = true;
        firstGhost = ghost;
        // The finished lap moves to vehicleStateCache, which the ghost rides, while vehicleState
        // is emptied for the lap now beginning.
        firstLapFrames = recorder->vehicleStateCache.size();
        EXPECT_EQ(recorder->vehicleState.size(), 0u) << "the player's recording starts afresh";
      }
      // The ghost is where the best lap's frame says, give or take the step it moved since.
      auto* rider = ghost->GetComponent<GhostVehicle>();
      // The ghost's first frame is left out, and frames from 1500 on are not compared.
      if (rider && rider->currentFrame() > 0 && rider->currentFrame() < 1500) {
        const VehicleState& f = rider->vehicleState[static_cast<size_t>(rider->currentFrame())];
        // Keeping the largest gap means that a single misplaced frame fails the test, where an
        // average could hide it.
        worstGhostOffset = std::max(
            worstGhostOffset, (ghost->transform()->position() - f.Position).magnitude());
        ++ghostFramesChecked;
      }
    }
    return false;
  };
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, 0);
  // The expectations inside the stop function count only if its branches ran, so these flags and
  // counters prove that they did.
  EXPECT_TRUE(runUpChecked);
  EXPECT_TRUE(sawAutoDrive) << "the run-up says who rides it";
  EXPECT_GT(startSpeed, 15) << "a flying start";
  EXPECT_LT(startDistance, 15) << "the clock starts at the line";
  ASSERT_TRUE(sawFirstGhost) << "the first timed lap makes a ghost";
  EXPECT_GT(firstLapFrames, 1000u);
  EXPECT_GT(ghostFramesChecked, 500);
  EXPECT_LT(worstGhostOffset, 2.0f);

  // After the second lap: a new ghost of the best of the two laps.
  Statistics* player = Player();
  SceneObject* ghost = RaceManager::instance->activeGhostCar;
  ASSERT_NE(ghost, nullptr);
  EXPECT_FALSE(firstGhost) << "the next lap's ghost replaced the first one";
  EXPECT_EQ(ghost->name, "Ghost");
  EXPECT_EQ(ghost->tag, "Untagged");
  EXPECT_EQ(ghost->GetComponent<Statistics>(), nullptr) << "the ghost is no racer";
  const int noCollision = Layers::NameToLayer("IgnoreCollision");
  // The layer is checked on every part of the ghost, since a child left on another layer could
  // still collide with the player.
  for (Transform* t : ghost->transform()->GetHierarchy(false))
    EXPECT_EQ(t->gameObject()->layer(), noCollision) << t->gameObject()->name;
  // Shows that at least one material was looked at; a ghost without any would pass the loop
  // unnoticed.
  bool drawn = false;
  for (MeshRenderer* r : ghost->GetComponentsInChildren<MeshRenderer>(true))
    for (const auto& m : r->materials) {
      ASSERT_NE(m, nullptr);
      EXPECT_TRUE(m->IsTransparent()) << "the ghost is drawn see-through";
      EXPECT_LT(m->color.a, 1);
      drawn = true;
    }
  EXPECT_TRUE(drawn);
  auto* recorder = player->GetComponent<GhostVehicle>();
  ASSERT_EQ(report.racers.size(), 1u);
  ASSERT_EQ(report.racers[0].lapTimes.size(), 2u);
  // Either lap may be the quicker, so the kept time is checked against the smaller of the two.
  const float best = std::min(report.racers[0].lapTimes[0], report.racers[0].lapTimes[1]);
  EXPECT_NEAR(recorder->cacheLapSeconds, best, 0.001f);
  // The ghost plays from vehicleState what the player's recorder holds in vehicleStateCache, so
  // the two sizes must agree.
  EXPECT_EQ(ghost->GetComponent<GhostVehicle>()->vehicleState.size(),
            recorder->vehicleStateCache.size());
}

TEST_F(TimeTrialTest, TheGhostOfAKeyboardRiddenLapTakesNoKeys) {
  // Ridden through the player's own input, the ghost copies that input and the driver pressing
  // the keys: neither may act on the ghost.
  HeadlessRaceOptions o = Trial(2);
  o.playerDriver = HeadlessRaceOptions::PlayerDriver::Keyboard;
  int ghostTicks = 0;
  o.stop = [&] {
    const Statistics* player = Player();
    SceneObject* ghost = RaceManager::instance ? RaceManager::instance->activeGhostCar : nullptr;
    if (!player || player->lap != 2 || !ghost) return false;
    ++ghostTicks;
    auto* input = ghost->GetComponent<PlayerControl>();
    // The component has to be present and switched off. A ghost that lacked it would fail too, as
    // the copying would then not have been tested.
    EXPECT_TRUE(input && !input->enabled()) << "the ghost's copied player input is off";
    auto* keys = ghost->GetComponent<KeyboardDriver>();
    EXPECT_TRUE(keys && !keys->enabled()) << "the copied key-pressing driver is off";
    auto* own = player->GetComponent<PlayerControl>();
    EXPECT_TRUE(own && own->enabled()) << "the player still rides";
    // The run is cut after 51 polls with a ghost; the rest of the second lap would add nothing.
    return ghostTicks > 50;
  };
  HeadlessRaceReport report = HeadlessRace::Race(o);
  EXPECT_GT(ghostTicks, 50) << "the first lap made a ghost";
}

TEST_F(TimeTrialTest, TheBestLapIsKeptAndRacedFromTheStartOfTheNextTimeTrial) {
  const std::string save = (dir / "save.db").string();
  HeadlessRaceOptions o = Trial(1);
  o.savePath = save;
  // Only a lap ridden through the player's input is kept, so the default driver would leave no
  // file to test.
  o.playerDriver = HeadlessRaceOptions::PlayerDriver::Keyboard;
  HeadlessRaceReport first = HeadlessRace::Race(o);
  ASSERT_EQ(first.exitCode, 0);
  ASSERT_EQ(first.racers[0].lapTimes.size(), 1u);
  // The path follows the main store's folder, so it is asked for while the run's save is still the
  // one in use.
  const std::string kept = ReplayStorage::GhostFile("Coastline", "RoadBike");
  EXPECT_EQ(kept, (dir / "ghosts" / "Coastline-RoadBike.apexghost").string());
  ASSERT_TRUE(fs::exists(kept));
  // Everything in memory goes here, so the second race can know the lap only from the file.
  Runtime::Get().Reset();

  // The game closed and opened again: the kept lap rides from the first start signal on.
  bool ghostOnFirstLap = false;
  float keptLap = 0;
  o.stop = [&] {
    RaceManager* race = RaceManager::instance;
    Statistics* player = Player();
    // Looking at the first lap alone matters: a ghost or a best time seen later could come from
    // the lap just ridden instead of the kept one.
    if (!race || !player || !race->raceStarted || player->lap != 1) return false;
    if (race->activeGhostCar) ghostOnFirstLap = true;
    if (auto* recorder = player->GetComponent<GhostVehicle>()) keptLap = recorder->cacheLapSeconds;
    return false;
  };
  HeadlessRaceReport second = HeadlessRace::Race(o);
  ASSERT_EQ(second.exitCode, 0);
  EXPECT_TRUE(ghostOnFirstLap);
  EXPECT_NEAR(keptLap, first.racers[0].lapTimes[0], 0.001f);
}

TEST_F(TimeTrialTest, ALapTheOpponentDriverRodeIsNotKept) {
  HeadlessRaceOptions o = Trial(1);
  o.savePath = (dir / "save.db").string();
  // Exit code 0 shows that the race ran properly, so the missing ghost file is not the result of a
  // failed run.
  ASSERT_EQ(HeadlessRace::Race(o).exitCode, 0);
  EXPECT_FALSE(fs::exists(ReplayStorage::GhostFile("Coastline", "RoadBike")));
}

}  // namespace
}  // namespace apex
