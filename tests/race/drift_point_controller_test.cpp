// Drift scoring: banking after the pause, multiplier steps, failed drifts, motorbikes, medals.
#include "race/drift_point_controller.h"

#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "support/race/fake_race_ui.h"
#include "support/runtime_fixture.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

// Feeds a DriftPointController with a drifting flag and a body velocity, frame by frame, and reads
// back its points, multiplier and HUD messages. Points grow while the car drifts fast enough in
// the right direction; after three seconds without drifting they are multiplied and added to the
// total. A hard collision discards them. The car is built inactive so that its parts are complete
// before they start, which means Activate has to come before Ride. Ride times are chosen to fall
// just short of a limit or just past it.
constexpr float kMph40 = 40 / 2.237f;  // world units per second

class DriftTest : public apex::testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Created inactive so that the race's own start-up does not run. The instance and the Racing
    // state are therefore set by hand below.
    SceneObject* raceObject = SceneObject::Create("Race", false);
    race = raceObject->AddComponent<RaceManager>();
    RaceManager::instance = race;
    race->_raceState = RaceManager::RaceState::Racing;
    hud = SceneObject::Create("HUD")->AddComponent<apex::testing::FakeRaceUI>();
    car = SceneObject::Create("Car", false);
    body = car->AddComponent<Rigidbody>();
    // Without gravity the velocity set by the tests remains purely forward.
    body->useGravity = false;
    stats = car->AddComponent<Statistics>();
    stats->SetEnabled(false);  // its own race bookkeeping is not under test here
    scorer = car->AddComponent<DriftPointController>();
  }
  void Activate() {
    car->SetActive(true);
    // One frame lets the components start before the speed is given.
    StepFrames(1);
    body->SetVelocity({0, 0, kMph40});
  }
  /// Runs `seconds` with the drifting flag held at `drifting` (velocity kept up).
  void Ride(float seconds, bool drifting) {
    // Sixty frames make a second. Adding 0.5 rounds to the nearest frame, so a float product just
    // below a whole number does not lose one.
    int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
      // Flag and speed are renewed before every step, so neither the controller nor physics can
      // let them lapse during the ride.
      scorer->drifting = drifting;
      body->SetVelocity({0, 0, kMph40});
      StepFrames(1);
    }
  }
  RaceManager* race = nullptr;
  apex::testing::FakeRaceUI* hud = nullptr;
  SceneObject* car = nullptr;
  Rigidbody* body = nullptr;
  Statistics* stats = nullptr;
  DriftPointController* scorer = nullptr;
};

TEST_F(DriftTest, TwoSecondsBankAboutAThousandAfterTheSuccessTime) {
  Activate();
  Ride(2, true);
  Ride(2.9f, false);
  EXPECT_EQ(scorer->totalDriftPoints, 0) << "not banked before 3 s without drifting";
  Ride(0.3f, false);
  // Two seconds give about 1000 points, or roughly 500 per second. The pause is now 2.9 + 0.3 =
  // 3.2 s, past the limit of 3.
  EXPECT_NEAR(scorer->totalDriftPoints, 1000, 20);
  ASSERT_EQ(hud->driftInfos.size(), 1u);
  EXPECT_EQ(hud->driftInfos[0].substr(0, 2), "+ ");
  EXPECT_EQ(hud->driftInfoColors[0], Color(0, 1, 0, 1));
  EXPECT_EQ(scorer->driftMultiplier, 1);
}

TEST_F(DriftTest, MultiplierStepsAndBestDriftIncludesIt) {
  Activate();
  Ride(5.5f, true);
  // The multiplier is 2 after 5.5 s and 3 after 10.5 s of one unbroken drift.
  EXPECT_EQ(scorer->driftMultiplier, 2);
  Ride(5, true);
  EXPECT_EQ(scorer->driftMultiplier, 3);
  Ride(1.5f, true);
  // Read before the pause, while the drift is still open, because banking ends it.
  float points = scorer->currentDriftPoints;
  Ride(3.2f, false);
  EXPECT_NEAR(scorer->bestDrift, points * 3, 1);
  // The total drops the fraction before multiplying and the best drift does not. With 6000.7
  // points the total gains 18000 while the best is 18002.1.
  EXPECT_NEAR(scorer->totalDriftPoints, 3 * std::trunc(points), 1);
  // 5.5 + 5 + 1.5 = 12 s; the pause before banking does not count.
  EXPECT_NEAR(scorer->longestDrift, 12, 0.05f);
  // A smaller second drift keeps the best; comparing before the multiplier would replace it.
  Ride(4, true);
  Ride(3.2f, false);
  EXPECT_NEAR(scorer->bestDrift, points * 3, 1);
}

TEST_F(DriftTest, SlowOrWrongWayScoresNothing) {
  Activate();
  for (int i = 0; i < 60; ++i) {
    scorer->drifting = true;
    // Ride would force the speed back to 40 mph, so this loop steps the frames itself at 9 mph.
    body->SetVelocity({0, 0, 9 / 2.237f});
    StepFrames(1);
  }
  EXPECT_EQ(scorer->currentDriftPoints, 0);
  stats->goingWrongway = true;
  Ride(1, true);
  EXPECT_EQ(scorer->currentDriftPoints, 0);
}

TEST_F(DriftTest, ShortBreakKeepsOneDrift) {
  Activate();
  Ride(2, true);
  // This pause stays below 3 s, so the second ride continues the same drift: four seconds, one
  // message and about 2000 points.
  Ride(2.9f, false);
  Ride(2, true);
  Ride(3.2f, false);
  EXPECT_EQ(hud->driftInfos.size(), 1u);
  EXPECT_NEAR(scorer->totalDriftPoints, 2000, 30);
}

TEST_F(DriftTest, HardCollisionFailsTheDriftAndTheNextSecondIsIgnored) {
  Activate();
  Ride(1, true);
  Collision hit{};
  hit.relativeVelocity = {6, 0, 0};
  // Called directly, without a physics contact, so the relative speed is exactly the one given: 6
  // fails the drift, 4 further down does not.
  scorer->OnCollisionEnter(hit);
  EXPECT_EQ(scorer->currentDriftPoints, 0);
  ASSERT_EQ(hud->driftInfos.size(), 1u);
  EXPECT_EQ(hud->driftInfos[0], "Drift Failed!");
  EXPECT_EQ(hud->driftInfoColors[0], Color(1, 0, 0, 1));
  // Collects new points so that the second hit, half a second after the first, has something to
  // lose.
  Ride(0.5f, true);
  scorer->OnCollisionEnter(hit);
  EXPECT_GT(scorer->currentDriftPoints, 0) << "within 1 s of the last collision";
  Ride(1, true);
  hit.relativeVelocity = {4, 0, 0};
  scorer->OnCollisionEnter(hit);
  EXPECT_GT(scorer->currentDriftPoints, 0) << "a soft collision keeps the drift";
}

class BikeDriftTest : public DriftTest {};

TEST_F(DriftTest, MotorbikeScorerSwitchesItselfOff) {
  SceneObject* bike = SceneObject::Create("Bike", false);
  bike->AddComponent<Rigidbody>();
  bike->AddComponent<Motorbike_Controller>();
  auto* s = bike->AddComponent<DriftPointController>();
  bike->SetActive(true);
  // Checked right after activation with no frame in between, so the scorer must switch off while
  // it is being activated.
  EXPECT_FALSE(s->enabled());
}

}  // namespace
}  // namespace apex
