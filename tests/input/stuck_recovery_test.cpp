// The player held against a barrier on a bundled track: the HUD offers the respawn after a few
// seconds and the race respawns the vehicle after longer; standing still by choice does neither.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hud/respawn_prompt.h"
#include "input/stuck_recovery.h"
#include "main/headless_race.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "race/statistics.h"
#include "support/bundled_content.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class StuckRecoveryTest : public testing::BundledContentTest {
 protected:
  void TearDown() override {
    Input::Reset();
    BundledContentTest::TearDown();
  }
};

// One lap alone on `track`, the player's vehicle driven through its controls by the keys the
// test injects, stopped after `seconds` of racing.
HeadlessRaceOptions SoloRace(const char* track, const char* vehicle, float seconds) {
  HeadlessRaceOptions o;
  o.track = track;
  o.vehicle = vehicle;
  o.laps = 1;
  o.opponents = 0;
  o.print = false;
  o.playerDriver = HeadlessRaceOptions::PlayerDriver::Controls;
  o.stopAfterRaceSeconds = seconds;
  return o;
}

std::string PromptText() {
  auto* prompt = Object::FindObjectOfType<RespawnPrompt>();
  UIText* text = prompt ? prompt->text.get() : nullptr;
  return text ? text->text : "(no prompt)";
}

TEST_F(StuckRecoveryTest, AHeldPlayerIsOfferedThenGivenARespawn) {
  for (const char* vehicle : {"RoadBike", "Coupe"}) {
    SCOPED_TRACE(vehicle);
    Runtime::Get().Reset();
    HeadlessRaceOptions o = SoloRace("Coastline", vehicle, 30);
    // 0-8 s: waiting on the grid with no key held. From 8 s: turned towards the barrier on the
    // right, throttle held.
    constexpr float kTurnAt = 8;
    bool turned = false;
    float offeredAt = -1, respawnedAt = -1;
    std::string promptWhenOffered, promptWhileWaiting = "(never)";
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      SceneObject* player = SceneObject::FindWithTag("Player");
      if (!player || respawnedAt >= 0) return;
      auto* stuck = player->GetComponent<StuckRecovery>();
      auto* stats = player->GetComponent<Statistics>();
      auto* body = player->GetComponent<Rigidbody>();
      if (!stuck || !stats || !body) return;
      if (f.raceSeconds < kTurnAt) {
        if (stuck->offered) promptWhileWaiting = PromptText();
        if (stats->respawnCount > 0) respawnedAt = f.raceSeconds;
        return;
      }
      if (!turned) {
        turned = true;
        body->MoveRotation(body->rotation() * Quaternion::Euler(0, 90, 0));
        Input::InjectKey(KeyCode::UpArrow, true);
      }
      if (stuck->offered && offeredAt < 0) offeredAt = f.raceSeconds;
      // The HUD writes the prompt in its own frame tick, at latest one frame on.
      if (stuck->offered && promptWhenOffered.empty()) promptWhenOffered = PromptText();
      if (stats->respawnCount > 0) {
        respawnedAt = f.raceSeconds;
        Input::InjectKey(KeyCode::UpArrow, false);
      }
    };
    HeadlessRace::Race(o);
    EXPECT_EQ(promptWhileWaiting, "(never)") << "nothing offered while waiting without a key";
    ASSERT_GT(offeredAt, kTurnAt) << "no respawn offered";
    EXPECT_EQ(promptWhenOffered, "Stuck? Press R to respawn");
    ASSERT_GT(respawnedAt, offeredAt) << "no respawn given";
    // Into the barrier at speed takes a few seconds; then 3 s to the offer, 8 s to the respawn.
    EXPECT_LT(offeredAt, kTurnAt + 8);
    EXPECT_NEAR(respawnedAt - offeredAt, 5, 0.2f);
  }
}

// The vehicle's motion is written each frame over what the engine does, from the moment the
// key goes down: held still, rocking nose-up against an obstacle with readings above walking
// pace, crawling on below walking pace, and reversing away after being held. The count goes by
// the ground covered, so the rocking vehicle is offered and respawned as one held still, and the
// two that get somewhere are never respawned.
TEST_F(StuckRecoveryTest, TheCountGoesByTheGroundCoveredNotTheSpeedOfTheMoment) {
  struct Case {
    const char* name;
    KeyCode key;
    /// Offset from the starting point along the vehicle's forward and its speed, at `t` seconds.
    float (*offset)(float t);
    float (*speed)(float t);
    bool offered, respawned;
  };
  const Case cases[] = {
      {"held still", KeyCode::UpArrow, [](float) { return 0.0f; }, [](float) { return 0.0f; }, true,
       true},
      // Surges of 2.5 m/s back and forth, 0.3 m either way, five times a second.
      {"rocking nose-up", KeyCode::UpArrow,
       [](float t) { return 0.3f * std::sin(t * 10 * Mathf::PI / 3); },
       [](float t) { return 2.5f * std::cos(t * 10 * Mathf::PI / 3); }, true, true},
      {"crawling on", KeyCode::UpArrow, [](float t) { return 1.0f * t; },
       [](float) { return 1.0f; }, false, false},
      // Held for 5 s (offered), then backing away at 3 m/s.
      {"reversing away", KeyCode::DownArrow, [](float t) { return t < 5 ? 0.0f : -3.0f * (t - 5); },
       [](float t) { return t < 5 ? 0.0f : -3.0f; }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    HeadlessRaceOptions o = SoloRace("Coastline", "Coupe", 24);
    constexpr float kKeyAt = 4;
    bool started = false;
    Vector3 from, forward;
    Quaternion facing;
    float offeredAt = -1, respawnedAt = -1;
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      SceneObject* player = SceneObject::FindWithTag("Player");
      if (!player || respawnedAt >= 0 || f.raceSeconds < kKeyAt) return;
      auto* stuck = player->GetComponent<StuckRecovery>();
      auto* stats = player->GetComponent<Statistics>();
      auto* body = player->GetComponent<Rigidbody>();
      if (!stuck || !stats || !body) return;
      if (!started) {
        started = true;
        from = body->position();
        facing = body->rotation();
        forward = player->transform()->forward();
        Input::InjectKey(c.key, true);
      }
      if (stuck->offered && offeredAt < 0) offeredAt = f.raceSeconds - kKeyAt;
      if (stats->respawnCount > 0) {
        respawnedAt = f.raceSeconds - kKeyAt;
        Input::InjectKey(c.key, false);
        return;
      }
      float t = f.raceSeconds - kKeyAt;
      player->transform()->SetPositionAndRotation(from + forward * c.offset(t), facing);
      body->SetVelocity(forward * c.speed(t));
      body->SetAngularVelocity(Vector3::zero());
    };
    HeadlessRace::Race(o);
    ASSERT_TRUE(started);
    if (c.offered) {
      EXPECT_NEAR(offeredAt, 3, 0.2f);
    } else {
      EXPECT_LT(offeredAt, 0) << "offered after " << offeredAt << " s";
    }
    if (c.respawned) {
      EXPECT_NEAR(respawnedAt, 8, 0.2f);
    } else {
      EXPECT_LT(respawnedAt, 0) << "respawned after " << respawnedAt << " s";
    }
  }
}

// Off the edge of the ground nothing stops a fall and the vehicle never comes to rest: it is
// respawned as soon as it is well below the route, with no key held and no offer first.
TEST_F(StuckRecoveryTest, APlayerFallenOffTheGroundIsRespawnedAtOnce) {
  for (const char* vehicle : {"DirtBike", "Hatch"}) {
    SCOPED_TRACE(vehicle);
    Runtime::Get().Reset();
    HeadlessRaceOptions o = SoloRace("Dustbowl", vehicle, 12);
    constexpr float kDropAt = 5;
    float droppedAt = -1, respawnedAt = -1, heightAfter = 0, routeHeight = 0;
    bool offered = false;
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      SceneObject* player = SceneObject::FindWithTag("Player");
      if (!player || respawnedAt >= 0 || f.raceSeconds < kDropAt) return;
      auto* stuck = player->GetComponent<StuckRecovery>();
      auto* stats = player->GetComponent<Statistics>();
      auto* body = player->GetComponent<Rigidbody>();
      if (!stuck || !stats || !body || !stats->lastPassedNode) return;
      offered = offered || stuck->offered;
      if (droppedAt < 0) {
        droppedAt = f.raceSeconds;
        routeHeight = stats->lastPassedNode->position().y;
        player->transform()->SetPosition(body->position() + Vector3{0, -200, 0});
        return;
      }
      if (stats->respawnCount > 0) {
        respawnedAt = f.raceSeconds;
        heightAfter = player->transform()->position().y;
      }
    };
    HeadlessRace::Race(o);
    ASSERT_GE(droppedAt, kDropAt);
    ASSERT_GT(respawnedAt, droppedAt) << "not respawned after the fall";
    EXPECT_LT(respawnedAt - droppedAt, 0.5f);
    EXPECT_FALSE(offered) << "a fall is not a stuck vehicle";
    EXPECT_NEAR(heightAfter, routeHeight, 2) << "put back on the route";
  }
}

}  // namespace
}  // namespace apex
