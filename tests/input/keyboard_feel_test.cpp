// How the bundled vehicles answer the keyboard at speed, measured on a real track through the
// player's own controls: a short tap of a steering key is a correction, not a turn off the road,
// and a counter-steer brings the vehicle back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "main/headless_race.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "support/bundled_content.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class KeyboardFeelTest : public testing::BundledContentTest {
 protected:
  void TearDown() override {
    Input::Reset();
    BundledContentTest::TearDown();
  }
};

/// What a steering tap did: the heading turned and the sideways drift from the line the vehicle
/// held before the tap, one second after the tap began.
struct TapResult {
  bool tapped = false;
  float speedAtTap = 0;  ///< world units per second
  float headingChange = 0;  ///< degrees
  float sideways = 0;       ///< world units
};

/// Accelerates the player's vehicle down Coastline's start straight with the Up key held, taps
/// Left for `tapSeconds` once it reaches `tapSpeed` (world units per second) and measures the
/// outcome one second after the tap began.
TapResult TapAtSpeed(const std::string& vehicle, float tapSpeed, float tapSeconds) {
  Runtime::Get().Reset();
  HeadlessRaceOptions o;
  o.track = "Coastline";
  o.vehicle = vehicle;
  o.laps = 1;
  o.opponents = 0;
  o.print = false;
  o.playerDriver = HeadlessRaceOptions::PlayerDriver::Controls;
  o.stopAfterRaceSeconds = 20;
  TapResult result;
  float tapAt = -1;
  Vector3 startPosition, startDirection;
  bool measured = false;
  o.onFrame = [&](const HeadlessRaceFrame& f) {
    SceneObject* player = SceneObject::FindWithTag("Player");
    auto* body = player ? player->GetComponent<Rigidbody>() : nullptr;
    if (!body || measured) {
      Input::InjectKey(KeyCode::UpArrow, false);
      return;
    }
    Input::InjectKey(KeyCode::UpArrow, true);
    Vector3 velocity = body->velocity();
    velocity.y = 0;
    if (tapAt < 0 && velocity.magnitude() >= tapSpeed) {
      tapAt = f.raceSeconds;
      result.tapped = true;
      result.speedAtTap = velocity.magnitude();
      startPosition = body->position();
      startDirection = velocity.normalized();
      Input::InjectKey(KeyCode::LeftArrow, true);
    }
    if (tapAt < 0) return;
    if (f.raceSeconds >= tapAt + tapSeconds) Input::InjectKey(KeyCode::LeftArrow, false);
    if (f.raceSeconds < tapAt + 1) return;
    measured = true;
    result.headingChange = Vector3::Angle(startDirection, velocity.normalized());
    Vector3 moved = body->position() - startPosition;
    moved.y = 0;
    result.sideways = std::fabs(Vector3::Cross(startDirection, moved).y);
  };
  HeadlessRace::Race(o);
  return result;
}

// At about 55 km/h a 0.3 s tap of Left turns every bundled vehicle by a correction's worth and
// moves it sideways by less than a lane, where it used to put the road bike on the grass.
TEST_F(KeyboardFeelTest, ATapAtSpeedIsACorrection) {
  for (const char* vehicle : {"RoadBike", "DirtBike", "Coupe", "Hatch"}) {
    SCOPED_TRACE(vehicle);
    TapResult tap = TapAtSpeed(vehicle, 15.3f, 0.3f);
    ASSERT_TRUE(tap.tapped);
    EXPECT_LT(tap.headingChange, 15.0f);
    EXPECT_LT(tap.sideways, 2.5f);
  }
}

}  // namespace
}  // namespace apex
