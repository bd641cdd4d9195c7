// The scripted keyboard player on every bundled track and vehicle: it rides a race through the
// player's own controls with on/off keys, and it presses only keys, at most eight times a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "ai/keyboard_driver.h"
#include "main/headless_race.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "support/bundled_content.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class KeyboardDriverTest : public testing::BundledContentTest,
                           public ::testing::WithParamInterface<std::tuple<std::string, std::string>> {
 protected:
  void TearDown() override {
    Input::Reset();
    BundledContentTest::TearDown();
  }
};

// A three-lap race alone on the track (the benchmark runs the same races in a field): the race
// is finished, with at most one respawn, by key presses alone and no more than eight decisions a
// second.
TEST_P(KeyboardDriverTest, FinishesThreeLapsWithTheKeysAlone) {
  auto [track, vehicle] = GetParam();
  Runtime::Get().Reset();
  HeadlessRaceOptions o;
  o.track = track;
  o.vehicle = vehicle;
  o.laps = 3;
  o.opponents = 0;
  o.print = false;
  o.playerDriver = HeadlessRaceOptions::PlayerDriver::Keyboard;
  // The frames in which the driver changed its keys: never closer than one decision apart.
  int keyChanges = 0;
  float lastChange = -1, closestChanges = 1e9f;
  o.onFrame = [&](const HeadlessRaceFrame& f) {
    SceneObject* player = SceneObject::FindWithTag("Player");
    auto* driver = player ? player->GetComponent<KeyboardDriver>() : nullptr;
    if (!driver || driver->keyChanges == keyChanges) return;
    keyChanges = driver->keyChanges;
    if (lastChange >= 0) closestChanges = std::min(closestChanges, f.raceSeconds - lastChange);
    lastChange = f.raceSeconds;
  };
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, HeadlessRace::kExitOk);
  ASSERT_EQ(report.racers.size(), 1u);
  const HeadlessRacerReport& player = report.racers[0];
  EXPECT_TRUE(player.finished);
  EXPECT_EQ(player.laps, 3);
  EXPECT_LE(player.respawns, 1);
  EXPECT_GT(keyChanges, 10);
  EXPECT_GE(closestChanges, 0.125f - 0.002f);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTrackAndVehicle, KeyboardDriverTest,
    ::testing::Combine(::testing::Values("Coastline", "Ridge", "Dustbowl"),
                       ::testing::Values("RoadBike", "DirtBike", "Coupe", "Hatch")),
    [](const auto& param) { return std::get<0>(param.param) + "_" + std::get<1>(param.param); });

}  // namespace
}  // namespace apex
