// Progress tracking: look-ahead target placement, the progress point chase, speed smoothing and
// race completion.
#include "ai/progress_tracker.h"

#include <gtest/gtest.h>

#include "platform/physics/rigidbody.h"
#include "support/race/race_fixture.h"
#include "support/race/route_driver.h"

namespace apex {
namespace {

using testing::RaceScene;

class ProgressTrackerTest : public testing::RaceTest {
 protected:
  /// One racer on the grid, standing still (the race never starts: the grid waits).
  ProgressTracker* SpawnOne() {
    RaceScene& s = MakeScene();
    s.UseVehicles(10, {});
    s.race->showStartingGrid = true;
    s.Begin();
    StepFrames(1);
    Statistics* racer = RaceScene::Player();
    racer->GetComponent<testing::RouteDriver>()->SetEnabled(false);
    return racer->GetComponent<ProgressTracker>();
  }
  /// Places the racer on the route at distance `dist` and runs the tracker once without time
  /// passing, so the speed stays as set.
  void UpdateAt(ProgressTracker* tracker, float dist, float speed) {
    Vector3 p = tracker->circuit->GetRoutePosition(dist);
    tracker->transform()->SetPosition(p);
    tracker->lastPosition = p;
    tracker->speed = speed;
    tracker->progressDistance = dist;
    float dt = Time::deltaTime;
    Time::deltaTime = 0;
    tracker->Update();
    Time::deltaTime = dt;
  }
};

TEST_F(ProgressTrackerTest, TheTargetLooksAheadByTheOffsetsAndTheSpeed) {
  ProgressTracker* tracker = SpawnOne();
  WaypointCircuit* route = tracker->circuit;
  struct Case {
    float speed, positionAhead, directionAhead;
  };
  for (auto [speed, positionAhead, directionAhead] : {Case{0, 20, 20}, Case{30, 23, 35}}) {
    SCOPED_TRACE(speed);
    UpdateAt(tracker, 100, speed);
    Vector3 expected = route->GetRoutePosition(100 + positionAhead);
    EXPECT_LT(Vector3::Distance(tracker->target->position(), expected), 1e-3f);
    Vector3 facing = route->GetRoutePoint(100 + directionAhead).direction;
    EXPECT_GT(Vector3::Dot(tracker->target->forward(), facing), 0.9999f);
  }
}

TEST_F(ProgressTrackerTest, TheProgressPointSettlesJustAheadOfTheRacer) {
  ProgressTracker* tracker = SpawnOne();
  WaypointCircuit* route = tracker->circuit;
  for (float start : {0.0f, 150.0f}) {
    SCOPED_TRACE(start);
    tracker->progressDistance = start;
    tracker->transform()->SetPosition(route->GetRoutePosition(80));
    StepFrames(60);
    float ahead = Vector3::Dot(tracker->progressPoint.position - tracker->transform()->position(),
                               tracker->progressPoint.direction);
    EXPECT_GE(ahead, 0);
    EXPECT_LE(ahead, 5);
    EXPECT_NEAR(tracker->progressDistance, 80, 6);
  }
}

TEST_F(ProgressTrackerTest, BehindTheStartTheCompletionIsNegative) {
  ProgressTracker* tracker = SpawnOne();
  StepFrames(120);
  EXPECT_LT(tracker->progressDistance, 0) << "the grid lies behind the first waypoint";
  EXPECT_LT(tracker->raceCompletion, 0);
  Vector3 wrapped = tracker->circuit->GetRoutePosition(tracker->progressDistance);
  EXPECT_LT(Vector3::Distance(wrapped, tracker->progressPoint.position), 1e-3f);
}

TEST_F(ProgressTrackerTest, CompletionHasTwoDecimalsAndFollowsTheRacersState) {
  ProgressTracker* tracker = SpawnOne();
  Statistics* stats = tracker->_statistics;
  float lap = tracker->circuit->distances.back();
  UpdateAt(tracker, lap * 0.5f, 0);
  // Half of one lap of a 3-lap race; completion is kept to two decimals.
  EXPECT_FLOAT_EQ(tracker->raceCompletion, 16.67f);

  // Further than the whole race without having finished (a lap that did not count): still
  // below every finished racer.
  UpdateAt(tracker, lap * 3.5f, 0);
  EXPECT_FLOAT_EQ(tracker->raceCompletion, 99.99f);

  stats->knockedOut = true;
  float frozen = tracker->raceCompletion;
  UpdateAt(tracker, lap * 2, 0);
  EXPECT_EQ(tracker->raceCompletion, frozen);

  stats->finishedRace = true;
  UpdateAt(tracker, lap * 0.1f, 0);
  EXPECT_EQ(tracker->raceCompletion, 100);
}

TEST_F(ProgressTrackerTest, TheFirstSpeedEstimateStartsFromTheOriginAndDecays) {
  ProgressTracker* tracker = SpawnOne();
  // The first frame already ran: the racer stands `radius` from the origin.
  float first = tracker->speed;
  EXPECT_GT(first, 30) << "about 60 units in one frame, smoothed by the frame time";
  StepFrames(300);
  EXPECT_LT(tracker->speed, first * 0.02f);
}

TEST_F(ProgressTrackerTest, TheTargetObjectIsNamedAfterTheRacerAndDiesWithTheTracker) {
  ProgressTracker* tracker = SpawnOne();
  Ref<Transform> target = tracker->target;
  EXPECT_EQ(target->gameObject()->name, "You Progress Tracker");
  EXPECT_EQ(tracker->_statistics->target, target);
  Object::Destroy(tracker);
  StepFrames(2);
  EXPECT_FALSE(target);
}

TEST_F(ProgressTrackerTest, WithoutARaceTheTrackerIdles) {
  RaceScene& s = MakeScene();
  SceneObject* loose = SceneObject::Create("Loose");
  loose->transform()->SetPosition(s.PointAt(0.25f));
  auto* tracker = loose->AddComponent<ProgressTracker>();
  StepFrames(10);
  EXPECT_EQ(tracker->speed, 0);
  EXPECT_EQ(tracker->progressDistance, 0);
  EXPECT_EQ(tracker->target->position(), Vector3::zero());
}

}  // namespace
}  // namespace apex
