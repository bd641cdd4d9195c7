// The opponent driver in a running race: the stuck clock, reversing out and the respawn request,
// and a real motorbike and car riding a lap of a small oval on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ai/opponent_control.h"
#include "ai/progress_tracker.h"
#include "platform/core/layers.h"
#include "platform/core/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "race/statistics.h"
#include "support/race/race_fixture.h"
#include "support/race/route_driver.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/wheels.h"

namespace apex {
namespace {

using testing::RaceScene;

class OpponentRaceTest : public testing::RaceTest {
 protected:
  /// Starts a race of the player and one opponent, both held still; the opponent carries the
  /// driver and a switched-off motorbike controller whose speed stays 0, so it is stuck from the
  /// start. `countdownDelay` seconds pass before the racers are released.
  void StartStuckRace(float countdownDelay = 0) {
    RaceScene& s = MakeScene();
    s.UseVehicles(0, {0});
    SceneObject* opponentTemplate = s.race->opponentCars[0];
    opponentTemplate->AddComponent<Motorbike_Controller>()->SetEnabled(false);
    auto* settings = opponentTemplate->AddComponent<OpponentControl>();
    settings->difficulty = OpponentControl::AiDifficulty::Custom;
    settings->randomBehaviour = false;
    settings->maxWanderDistance = 0;
    s.race->totalRacers = 2;
    s.race->countdownDelay = countdownDelay;
    s.race->countdownFrom = 0;
    s.Begin();
    StepFrames(2);
    for (Statistics* racer : RaceScene::Racers())
      if (!racer->CompareTag("Player")) opponent = racer;
    ASSERT_NE(opponent, nullptr);
    opponent->GetComponent<testing::RouteDriver>()->SetEnabled(false);
    // The player waits high above the track, out of the opponent's sensors.
    Statistics* player = RaceScene::Player();
    ASSERT_NE(player, nullptr);
    player->GetComponent<testing::RouteDriver>()->SetEnabled(false);
    player->transform()->SetPosition({0, 50, 0});
    driver = opponent->GetComponent<OpponentControl>();
    bike = opponent->GetComponent<Motorbike_Controller>();
    ASSERT_NE(driver, nullptr);
    if (countdownDelay == 0) {
      ASSERT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 5));
    }
  }

  /// A wall (no racer) a few units ahead of the opponent, in its forward rays.
  void BlockTheWayAhead() {
    Transform* body = opponent->transform();
    SceneObject* wall = SceneObject::Create("Wall");
    wall->transform()->SetPositionAndRotation(body->position() + body->forward() * 4,
                                              body->rotation());
    wall->AddComponent<BoxCollider>()->size = {4, 2, 1};
  }

  /// Seconds until `done` holds (at most `limit`), -1 when it never did.
  template <typename Fn>
  float SecondsUntil(Fn done, float limit) {
    const float frame = 1.0f / 60.0f;
    for (float t = 0; t <= limit; t += frame) {
      if (done()) return t;
      StepFrames(1, frame);
    }
    return -1;
  }

  Statistics* opponent = nullptr;
  OpponentControl* driver = nullptr;
  Motorbike_Controller* bike = nullptr;
};

TEST_F(OpponentRaceTest, StuckBehindAnObstacleReversesAfterThreeSecondsForThreeSeconds) {
  ASSERT_NO_FATAL_FAILURE(StartStuckRace());
  BlockTheWayAhead();
  float untilReverse = SecondsUntil([&] { return driver->reverse; }, 5);
  EXPECT_NEAR(untilReverse, 3, 0.05f);
  StepFrames(2);
  EXPECT_FLOAT_EQ(bike->motorInput, 0);
  EXPECT_FLOAT_EQ(bike->brakeInput, 1) << "a full brake makes the vehicle drive backwards";
  float reversing = SecondsUntil([&] { return !driver->reverse; }, 5);
  EXPECT_NEAR(reversing, 3, 0.05f);
  EXPECT_FLOAT_EQ(driver->reverseTimer, 0);
}

TEST_F(OpponentRaceTest, StuckWithAFreeRoadItWaitsWithoutReversing) {
  ASSERT_NO_FATAL_FAILURE(StartStuckRace());
  RunSeconds(5);
  EXPECT_GT(driver->stuckTimer, 4.9f);
  EXPECT_FALSE(driver->reverse);
  EXPECT_FLOAT_EQ(bike->brakeInput, 0);
}

TEST_F(OpponentRaceTest, TenSecondsStuckRespawnsTheRacerAtItsLastNodeEvenWhileReversing) {
  ASSERT_NO_FATAL_FAILURE(StartStuckRace());
  BlockTheWayAhead();
  const Vector3 start = opponent->transform()->position();
  float untilRespawn =
      SecondsUntil([&] { return (opponent->transform()->position() - start).magnitude() > 1; }, 12);
  EXPECT_NEAR(untilRespawn, 10, 0.05f);
  EXPECT_TRUE(driver->reverse) << "the third reverse was running";
  EXPECT_LT(driver->stuckTimer, 0.05f);
  ASSERT_TRUE(opponent->lastPassedNode);
  Vector3 node = opponent->lastPassedNode->position() + Vector3::up() * 0.1f;
  EXPECT_LT((opponent->transform()->position() - node).magnitude(), 1e-3f);
  SceneObject* shape = opponent->GetComponentInChildren<BoxCollider>()->gameObject();
  EXPECT_EQ(shape->layer(), Layers::NameToLayer("IgnoreCollision"))
      << "collision-free after the respawn";
  RunSeconds(3.1f);
  EXPECT_EQ(shape->layer(), Layers::kDefault) << "for 3 seconds";
}

// Readings that flick above the stuck speed while the racer stays where it slowed (rocking
// against an obstacle) do not restart the stuck clock; low speed counts wherever the racer goes,
// and a racer that slowed and then drives off is never respawned.
TEST_F(OpponentRaceTest, TheStuckClockIgnoresSpeedFlickersNearWhereTheRacerSlowed) {
  struct Case {
    const char* name;
    float crawl;               ///< world units per second the racer is moved forward
    float (*speed)(int frame);  ///< the speed read at each frame
    bool respawned;
  };
  const Case cases[] = {
      // Reads 6 for three frames in every thirty, otherwise 0.
      {"held, speed flicking up", 0, [](int i) { return i % 30 < 3 ? 6.0f : 0.0f; }, true},
      {"crawling on at low speed", 1, [](int) { return 2.0f; }, true},
      // Still for the first second, then away at speed.
      {"slowed, then driving off", 3, [](int i) { return i < 60 ? 0.0f : 10.0f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    scene.reset();
    ASSERT_NO_FATAL_FAILURE(StartStuckRace());
    const Vector3 start = opponent->transform()->position();
    const Vector3 forward = opponent->transform()->forward();
    const float frame = 1.0f / 60.0f;
    float respawnedAt = -1;
    for (int i = 0; i * frame < 12 && respawnedAt < 0; ++i) {
      if (c.crawl > 0) opponent->transform()->SetPosition(start + forward * (c.crawl * i * frame));
      bike->currentSpeed = c.speed(i);
      StepFrames(1, frame);
      if (opponent->respawnCount > 0) respawnedAt = i * frame;
    }
    if (c.respawned) {
      EXPECT_NEAR(respawnedAt, 10, 0.1f);
    } else {
      EXPECT_LT(respawnedAt, 0) << "respawned after " << respawnedAt << " s";
    }
  }
}

TEST_F(OpponentRaceTest, TheStuckClockRunsOnlyWhileTheRacerIsRacing) {
  struct Case {
    const char* name;
    bool beforeStart, finished, knockedOut;
  };
  for (const Case& c :
       {Case{"before the start", true, false, false}, Case{"finished", false, true, false},
        Case{"knocked out", false, false, true}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    scene.reset();
    ASSERT_NO_FATAL_FAILURE(StartStuckRace(c.beforeStart ? 30 : 0));
    BlockTheWayAhead();
    opponent->finishedRace = c.finished;
    opponent->knockedOut = c.knockedOut;
    RunSeconds(4);
    EXPECT_EQ(scene->race->raceStarted, !c.beforeStart);
    EXPECT_FLOAT_EQ(driver->stuckTimer, 0);
    EXPECT_FALSE(driver->reverse);
  }
}

/// Builds vehicle templates with real controllers on physics wheels, outside the running scene.
class OpponentLapTest : public OpponentRaceTest {
 protected:
  enum class Kind { Motorbike, Car };

  void SetUp() override {
    OpponentRaceTest::SetUp();
    templates = Runtime::MakeTemplateScene("OpponentTemplates");
  }
  void TearDown() override {
    OpponentRaceTest::TearDown();
    templates.reset();
  }

  SceneObject* Make(const std::string& name, Transform* parent, const Vector3& localPosition) {
    SceneObject* object = SceneObject::CreateIn(*templates, name, parent);
    object->transform()->SetLocalPosition(localPosition);
    return object;
  }

  /// A physics wheel with its Wheels component, and the visual wheel beside it.
  std::pair<PhysicsWheel*, Transform*> MakeWheel(SceneObject* root, const std::string& name,
                                                 const Vector3& mount) {
    constexpr float kRadius = 0.33f, kTravel = 0.2f;
    SceneObject* object = Make(name, root->transform(), mount);
    auto* wheel = object->AddComponent<PhysicsWheel>();
    wheel->radius = kRadius;
    wheel->suspensionDistance = kTravel;
    object->AddComponent<Wheels>();
    SceneObject* visual =
        Make(name + "Visual", root->transform(), mount - Vector3(0, kTravel / 2, 0));
    return {wheel, visual->transform()};
  }

  /// An opponent whose wheels touch the ground with its root on it.
  SceneObject* MakeOpponent(Kind kind) {
    SceneObject* root = SceneObject::CreateIn(*templates, "Opponent", nullptr);
    root->AddComponent<Statistics>()->racerDetails.racerName = "Opponent Rider";
    root->AddComponent<ProgressTracker>();
    auto* body = root->AddComponent<Rigidbody>();
    if (kind == Kind::Motorbike) {
      body->mass = 200;
      Make("Body", root->transform(), {0, 0.75f, 0})->AddComponent<BoxCollider>()->size = {
          0.4f, 0.5f, 1.4f};
      auto [front, frontVisual] = MakeWheel(root, "Front", {0, 0.55f, 0.7f});
      auto [rear, rearVisual] = MakeWheel(root, "Rear", {0, 0.55f, -0.7f});
      auto* controller = root->AddComponent<Motorbike_Controller>();
      controller->frontWheelCollider = front;
      controller->rearWheelCollider = rear;
      controller->frontWheelTransform = frontVisual;
      controller->rearWheelTransform = rearVisual;
      controller->chassis = Make("Chassis", root->transform(), {});
      controller->centerOfMass = {0, 0.45f, 0};
    } else {
      body->mass = 1200;
      Make("Body", root->transform(), {0, 0.8f, 0})->AddComponent<BoxCollider>()->size = {
          1.7f, 0.6f, 4.0f};
      auto [fl, flVisual] = MakeWheel(root, "FL", {-0.8f, 0.55f, 1.3f});
      auto [fr, frVisual] = MakeWheel(root, "FR", {0.8f, 0.55f, 1.3f});
      auto [rl, rlVisual] = MakeWheel(root, "RL", {-0.8f, 0.55f, -1.3f});
      auto [rr, rrVisual] = MakeWheel(root, "RR", {0.8f, 0.55f, -1.3f});
      auto* controller = root->AddComponent<Car_Controller>();
      controller->FL_WheelCollider = fl;
      controller->FR_WheelCollider = fr;
      controller->RL_WheelCollider = rl;
      controller->RR_WheelCollider = rr;
      controller->FL_Wheel = flVisual;
      controller->FR_Wheel = frVisual;
      controller->RL_Wheel = rlVisual;
      controller->RR_Wheel = rrVisual;
      controller->centerOfMass = {0, 0.5f, 0};
    }
    root->AddComponent<OpponentControl>()->difficulty = OpponentControl::AiDifficulty::Hard;
    return root;
  }

  std::unique_ptr<Scene> templates;
};

TEST_F(OpponentLapTest, AnOpponentRidesALapOfASmallOvalOnItsOwn) {
  for (Kind kind : {Kind::Motorbike, Kind::Car}) {
    SCOPED_TRACE(kind == Kind::Motorbike ? "motorbike" : "car");
    Runtime::Get().Reset();
    scene.reset();
    RaceScene& s = MakeScene({.nodes = 16, .radius = 80, .gridSlots = 4, .gridSpacing = 8});
    SceneObject* ground = SceneObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    s.UseVehicles(0, {});
    s.race->opponentCars = {MakeOpponent(kind)};
    s.race->totalRacers = 2;
    s.race->countdownDelay = 0;
    s.race->countdownFrom = 0;
    s.Begin();
    ASSERT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 5));
    Statistics* racer = nullptr;
    for (Statistics* r : RaceScene::Racers())
      if (!r->CompareTag("Player")) racer = r;
    ASSERT_NE(racer, nullptr);

    float nearest = 1e9f, farthest = 0, fastest = 0;
    bool respawned = false;
    auto* controller = racer->GetComponent<VehicleController>();
    ASSERT_NE(controller, nullptr);
    SceneObject* shape = racer->GetComponentInChildren<BoxCollider>()->gameObject();
    bool lapDone = RunUntil(
        [&] {
          Vector3 p = racer->transform()->position();
          float fromCentre = std::sqrt(p.x * p.x + p.z * p.z);
          nearest = std::min(nearest, fromCentre);
          farthest = std::max(farthest, fromCentre);
          fastest = std::max(fastest, controller->currentSpeed);
          if (shape->layer() != Layers::kDefault) respawned = true;
          return racer->lap >= 2;
        },
        120);
    EXPECT_TRUE(lapDone) << "lap " << racer->lap << ", node " << racer->currentNodeNumber;
    EXPECT_FALSE(respawned) << "it never needed a respawn";
    // Aiming at a target 20 or more units ahead cuts the bend a little.
    EXPECT_GT(nearest, 65) << "it kept to the route";
    EXPECT_LT(farthest, 95);
    EXPECT_GT(fastest, 20) << "it did ride, not crawl";
  }
}

}  // namespace
}  // namespace apex
