// The racer markers: which name label shows and what it reads, the pointer's fixed height and
// heading (a racer turned half over keeps the heading it had), the waypoint arrow's aim and
// visibility, and the blinking text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera/player_camera.h"
#include "hud/racer_name.h"
#include "hud/racer_pointer.h"
#include "hud/text_alpha.h"
#include "hud/waypoint_arrow.h"
#include "hud_fixture.h"
#include "platform/core/mathf.h"
#include "platform/core/quaternion.h"
#include "platform/core/time.h"

namespace apex {
namespace {

// Supplies a label built on a racer and a check of whether it shows. The label tests place the
// racers and set their ranks by hand, step a frame and read the label; the pointer and
// blinking-text tests build their own objects.
class RacerMarkersTest : public testing::HudTest {
 protected:
  /// A label over `racer` as the race makes it: three text children, then Initialize.
  RacerName* Label(Statistics* racer, RacerName::DisplayMode mode) {
    SceneObject* o = SceneObject::Create(racer->gameObject()->name + " Label");
    auto* label = o->AddComponent<RacerName>();
    // The mode, the three texts and the target have to be set before Initialize, which puts the
    // label on its target.
    label->displayMode = mode;
    label->racerPosition = Node("Position", o->transform())->AddComponent<TextMesh>();
    label->racerName = Node("Name", o->transform())->AddComponent<TextMesh>();
    label->racerDistance = Node("Distance", o->transform())->AddComponent<TextMesh>();
    label->target = racer->transform();
    label->Initialize();
    return label;
  }
  // Looks at the children, not at the label object itself. The two flags differ when some parts
  // are active and others are not, and that fails the test here, so callers can treat the result
  // as one state.
  static bool Shown(const RacerName* label) {
    bool any = false, all = true;
    for (Transform* child : label->transform()->children()) {
      any = any || child->gameObject()->activeSelf();
      all = all && child->gameObject()->activeSelf();
    }
    EXPECT_EQ(any, all) << "the label's parts show together";
    return all;
  }
};

// The player faces +z at the origin in 4th place; opponents stand on the z axis unless moved.
TEST_F(RacerMarkersTest, OnlyTheRacerRankedJustAheadIsLabelledWhileCloseInFront) {
  struct Case {
    const char* what;
    int rank;
    Vector3 at;  ///< the opponent's position; its label sits 1.5 up and 0.5 ahead of it
    RacerName::DisplayMode mode;
    RaceState state;
    bool started;  ///< the racers released (the state is Racing through the countdown already)
    bool shown;
    const char* distance;
  };
  using M = RacerName::DisplayMode;
  using R = RaceState;
  // The offset puts this racer's label at (0, 0, 10.5), level with the player and 10.5 m away. The
  // distance drops its fraction and reads "10M".
  const Vector3 near{0, -1.5f, 10};
  // The limit is 30 m from the label: 29.4 + 0.5 = 29.9 shows as "29M", while 29.6 + 0.5 = 30.1 is
  // hidden. "beside" puts the label at (6, 0, 0), exactly sideways and so not in front. Two kinds
  // of hidden row differ in their text: a wrong rank or place leaves the distance empty, whereas
  // the wrong race state still writes "10M" to a label that stays hidden.
  const Case cases[] = {
      {"3rd close ahead", 3, near, M::OnlyRankAhead, R::Racing, true, true, "10M"},
      {"2nd close ahead", 2, near, M::OnlyRankAhead, R::Racing, true, false, ""},
      {"1st close ahead", 1, near, M::OnlyRankAhead, R::Racing, true, false, ""},
      {"5th close ahead", 5, near, M::OnlyRankAhead, R::Racing, true, false, ""},
      {"29.9 m reads 29M", 3, {0, -1.5f, 29.4f}, M::OnlyRankAhead, R::Racing, true, true, "29M"},
      {"30.1 m is out of range",
       3,
       {0, -1.5f, 29.6f},
       M::OnlyRankAhead,
       R::Racing,
       true,
       false,
       ""},
      {"beside", 3, {6, -1.5f, -0.5f}, M::OnlyRankAhead, R::Racing, true, false, ""},
      {"behind", 3, {0, -1.5f, -8}, M::OnlyRankAhead, R::Racing, true, false, ""},
      {"grid", 3, near, M::OnlyRankAhead, R::StartingGrid, false, false, "10M"},
      {"countdown", 3, near, M::OnlyRankAhead, R::Racing, false, false, "10M"},
      {"paused", 3, near, M::OnlyRankAhead, R::Paused, true, false, "10M"},
      {"after the race", 3, near, M::OnlyRankAhead, R::Complete, true, false, "10M"},
      {"every racer: 1st", 1, near, M::AlwaysDisplay, R::Racing, true, true, "10M"},
      {"every racer: behind", 5, {0, -1.5f, -8}, M::AlwaysDisplay, R::Racing, true, false, ""},
      {"every racer: far", 1, {0, -1.5f, 40}, M::AlwaysDisplay, R::Racing, true, false, ""},
  };
  for (const Case& c : cases) {
    Runtime::Get().Reset();
    MakeRace();
    race->_raceState = c.state;
    // Set apart from the state because a label needs both: in the countdown row the state is
    // Racing already but the racers are not released, so nothing shows.
    race->raceStarted = c.started;
    Statistics* player = MakeRacer("You", true);
    player->rank = 4;
    Statistics* opponent = MakeRacer("Rival");
    opponent->rank = c.rank;
    opponent->transform()->SetPosition(c.at);
    RacerName* label = Label(opponent, c.mode);
    StepFrames(1);
    EXPECT_EQ(Shown(label), c.shown) << c.what;
    EXPECT_EQ(label->racerDistance->text, c.distance) << c.what;
    // The position and name are compared just where the distance was written. The name comes out
    // as "Rival Rider", not the object's own name "Rival".
    if (!std::string(c.distance).empty()) {
      EXPECT_EQ(label->racerPosition->text, std::to_string(c.rank)) << c.what;
      EXPECT_EQ(label->racerName->text, "Rival Rider") << c.what;
    }
  }
}

// With the player 4th, C in 3rd carries the label. After the pass the player is 3rd and the label
// moves to B in 2nd.
TEST_F(RacerMarkersTest, TheLabelRidesOnItsRacerAndFollowsTheRaceAhead) {
  MakeRace();
  race->_raceState = RaceState::Racing;
  race->raceStarted = true;
  Statistics* player = MakeRacer("You", true);
  player->rank = 4;
  std::vector<Statistics*> rivals = {MakeRacer("A"), MakeRacer("B"), MakeRacer("C")};
  std::vector<RacerName*> labels;
  for (size_t i = 0; i < rivals.size(); ++i) {
    rivals[i]->rank = static_cast<int>(i) + 1;
    rivals[i]->transform()->SetPosition({2.0f * static_cast<float>(i), 0, 8});
    rivals[i]->transform()->SetEulerAngles({0, 30, 0});
    labels.push_back(Label(rivals[i], RacerName::DisplayMode::OnlyRankAhead));
  }
  EXPECT_EQ(labels[0]->transform()->parent(), rivals[0]->transform());
  EXPECT_NEAR(labels[0]->transform()->eulerAngles().y, 30, 1e-3f) << "turned to its racer";
  // The racer is turned by 30 degrees, yet the half metre still lies along the world's z axis: the
  // offset is not turned with the racer when the label is placed.
  Vector3 over = labels[0]->transform()->position() - rivals[0]->transform()->position();
  EXPECT_NEAR((over - Vector3{0, 1.5f, 0.5f}).magnitude(), 0, 1e-4f);

  StepFrames(1);
  EXPECT_EQ((std::vector<bool>{Shown(labels[0]), Shown(labels[1]), Shown(labels[2])}),
            (std::vector<bool>{false, false, true}));
  // The player passes C: B is now the one just ahead.
  player->rank = 3;
  rivals[2]->rank = 4;
  // C stays close and in front, so its new rank is the only thing that can hide its label.
  rivals[2]->transform()->SetPosition({4, 0, 5});
  StepFrames(1);
  EXPECT_EQ((std::vector<bool>{Shown(labels[0]), Shown(labels[1]), Shown(labels[2])}),
            (std::vector<bool>{false, true, false}));
  rivals[1]->transform()->SetPosition({2, 0, 20});  // moves with its racer: still within 30 m
  StepFrames(1);
  EXPECT_TRUE(Shown(labels[1]));
  // B's label now stands at (2, 1.5, 20.5), about 20.65 m from the player, and the fraction is
  // dropped.
  EXPECT_EQ(labels[1]->racerDistance->text, "20M");
}

TEST_F(RacerMarkersTest, ALabelWithoutPlayerOrTargetDoesNothing) {
  MakeRace();
  race->_raceState = RaceState::Racing;
  race->raceStarted = true;
  Statistics* opponent = MakeRacer("Rival");
  opponent->rank = 1;
  // AlwaysDisplay in a running race rules out rank and state as reasons for the result. With no
  // player to measure from, the update leaves both visibility and texts alone.
  RacerName* label = Label(opponent, RacerName::DisplayMode::AlwaysDisplay);  // no player
  StepFrames(1);
  EXPECT_TRUE(Shown(label)) << "left as the template had it";
  EXPECT_EQ(label->racerName->text, "");
}

TEST_F(RacerMarkersTest, ThePointerKeepsItsStartHeightAndOnlyTheHeading) {
  SceneObject* racer = SceneObject::Create("Racer");
  racer->transform()->SetPosition({5, 2, 7});
  SceneObject* marker = SceneObject::Create("Pointer");
  auto* pointer = marker->AddComponent<RacerPointer>();
  pointer->target = racer->transform();
  StepFrames(1);
  // The pointer takes its height once, 25 above the racer's starting y of 2. After the climb to 18
  // below it must still be at 27, not 43.
  EXPECT_EQ(marker->transform()->position(), (Vector3{5, 27, 7}));

  racer->transform()->SetPosition({40, 18, -3});  // a climb
  racer->transform()->SetEulerAngles({-12, 70, 8});
  StepFrames(1);
  EXPECT_EQ(marker->transform()->position(), (Vector3{40, 27, -3}));
  Quaternion q = marker->transform()->rotation();
  // A turn about the vertical axis has just y and w parts. Leaving out x and z shortens the
  // quaternion, so the remaining two must be scaled back to length 1.
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.z, 0);
  EXPECT_NEAR(std::sqrt(q.y * q.y + q.w * q.w), 1, 1e-6f);
  Vector3 ahead = marker->transform()->forward();
  EXPECT_NEAR(ahead.y, 0, 1e-5f) << "level";
  Vector3 heading = racer->transform()->forward();
  Vector3 level = Vector3{heading.x, 0, heading.z}.normalized();
  // The racer is pitched and rolled here, so keeping its y and w parts gives its heading only
  // approximately. A dot product of 0.999 allows about 2.5 degrees.
  EXPECT_GT(Vector3::Dot(ahead, level), 0.999f) << "the racer's heading";
}

// A racer turned half over about a horizontal axis has no yaw part in its rotation; the pointer
// keeps the heading it had instead of normalising nothing into an arbitrary one.
TEST_F(RacerMarkersTest, APointerOverARacerTurnedHalfOverKeepsItsHeading) {
  struct Case {
    const char* what;
    Quaternion flipped;
  };
  // Equal x and z parts of this size make a unit quaternion: a half turn about the diagonal
  // between the two axes.
  const float h = std::sqrt(0.5f);
  // In the last row y and w are about 1e-6 instead of zero. A plain test against zero would let
  // them through, and scaling two equal parts up to length 1 would swing the pointer to 90
  // degrees, away from the 120 it had.
  const Case cases[] = {
      {"half over about x", Quaternion::AngleAxis(180, {1, 0, 0})},
      {"half over about z", Quaternion::AngleAxis(180, {0, 0, 1})},
      {"half over about a diagonal", Quaternion(h, 0, h, 0)},
      {"half over, a hair off", Quaternion(1, 1e-6f, 0, 1e-6f).normalized()},
  };
  for (const Case& c : cases) {
    Runtime::Get().Reset();
    SceneObject* racer = SceneObject::Create("Racer");
    racer->transform()->SetEulerAngles({0, 120, 0});
    auto* pointer = SceneObject::Create("Pointer")->AddComponent<RacerPointer>();
    pointer->target = racer->transform();
    StepFrames(1);
    Quaternion before = pointer->transform()->rotation();
    racer->transform()->SetRotation(c.flipped);
    StepFrames(1);
    Quaternion after = pointer->transform()->rotation();
    EXPECT_LT(Quaternion::Angle(before, after), 1e-3f) << c.what;
    EXPECT_TRUE(std::isfinite(after.y) && std::isfinite(after.w)) << c.what;
  }
}

// Runs the arrow on a real player and route. Build makes the route and the arrow object first and
// adds the component last, without handing it the arrow, so the component has to find that object
// itself.
class WaypointArrowTest : public RacerMarkersTest {
 protected:
  /// The player with a route of two nodes, the arrow object, and a waypoint arrow on the player.
  void Build(bool withArrowObject = true) {
    MakeRace();
    player = MakeRacer("You", true);
    // Seen from the player at the origin, node 0 lies straight ahead at yaw 0, and node 1 is as
    // far right as it is forward, which makes 45 degrees. currentNodeNumber picks between them.
    for (Vector3 at : {Vector3{0, 0, 50}, Vector3{30, 12, 30}}) {
      SceneObject* node = SceneObject::Create("Node");
      node->transform()->SetPosition(at);
      player->path.push_back(node->transform());
    }
    if (withArrowObject) {
      arrow = SceneObject::Create("WaypointArrow")->transform();
      arrow->SetPosition({0, 2, 0});
    }
    waypoint = player->gameObject()->AddComponent<WaypointArrow>();
  }
  float ArrowYaw() const { return arrow->eulerAngles().y; }

  // These point at objects of the current runtime. After a Reset they are stale until Build fills
  // them again.
  Statistics* player = nullptr;
  Transform* arrow = nullptr;
  WaypointArrow* waypoint = nullptr;
};

// Three conditions have to hold together: the race has started, `show` is set and the race is not
// complete. Each is changed on its own, with one frame to take effect.
TEST_F(WaypointArrowTest, TheArrowShowsOnlyWhileTheRaceRuns) {
  Build();
  StepFrames(1);
  EXPECT_FALSE(arrow->gameObject()->activeSelf()) << "before the start";
  race->raceStarted = true;
  StepFrames(1);
  EXPECT_TRUE(arrow->gameObject()->activeSelf());
  waypoint->show = false;
  StepFrames(1);
  EXPECT_FALSE(arrow->gameObject()->activeSelf()) << "not shown";
  waypoint->show = true;
  StepFrames(1);
  EXPECT_TRUE(arrow->gameObject()->activeSelf());
  race->raceCompleted = true;
  StepFrames(1);
  EXPECT_FALSE(arrow->gameObject()->activeSelf()) << "after the race";
}

TEST_F(WaypointArrowTest, TheArrowEasesTowardsTheNextNodeAndStaysLevel) {
  Build();
  race->raceStarted = true;
  player->currentNodeNumber = 1;  // 45° to the right and 12 m up
  StepFrames(1, 0.1f);
  float first = ArrowYaw();
  EXPECT_GT(first, 1);
  EXPECT_LT(first, 44) << "blended, not snapped";
  // Six more seconds let the easing settle on its target.
  StepFrames(60, 0.1f);
  EXPECT_NEAR(ArrowYaw(), 45, 0.05f);
  Vector3 forward = arrow->forward();
  EXPECT_NEAR(forward.y, 0, 1e-5f) << "does not tilt up towards the higher node";
  player->currentNodeNumber = 0;
  StepFrames(60, 0.1f);
  // A yaw near 0 may read back as 359.99. Adding 180, wrapping and taking 180 off again turns that
  // into -0.01, so both sides of zero pass.
  EXPECT_NEAR(std::fmod(ArrowYaw() + 180, 360) - 180, 0, 0.05f);
}

TEST_F(WaypointArrowTest, WithoutTheArrowObjectOrARouteNothingHappens) {
  Build(false);
  race->raceStarted = true;
  StepFrames(2);  // nothing to turn: no fault
  Runtime::Get().Reset();
  Build();
  race->raceStarted = true;
  StepFrames(1);
  // The arrow is already visible from the frame before. With no nodes left there is nothing for
  // currentNodeNumber to pick, so the update must stop before both aiming and hiding.
  player->path.clear();
  race->raceCompleted = true;  // with a route this would hide the arrow
  StepFrames(2);
  EXPECT_TRUE(arrow->gameObject()->activeSelf()) << "an empty route leaves the arrow as it is";
}

// In the first-person view the vehicle's dials fill the bottom of the view: the arrow rises
// above them there and goes back to its place in the other views.
TEST_F(WaypointArrowTest, TheArrowRisesAboveTheDialsInTheFirstPersonView) {
  Build();
  SceneObject* holder = SceneObject::Create("PlayerCamera");
  auto* camera = holder->AddComponent<PlayerCamera>();
  // As a child of the camera the arrow has a local position that is its place in the view, and the
  // rise is applied to that.
  arrow->SetParent(holder->transform());
  arrow->SetLocalPosition({0, -0.42f, 1.6f});
  StepFrames(1);  // the arrow's own place is taken when it starts
  race->raceStarted = true;
  struct Case {
    CameraMode mode;
    float y;
  };
  // First person adds 0.3 to the height, -0.42 to -0.12, and leaves the depth of 1.6 alone. Fixed
  // comes last to show that the arrow returns to its own height and that the rise does not add up.
  for (auto [mode, y] : {Case{CameraMode::Chase, -0.42f}, Case{CameraMode::FirstPerson, -0.12f},
                         Case{CameraMode::Fixed, -0.42f}}) {
    camera->cameraMode = mode;
    StepFrames(1);
    EXPECT_NEAR(arrow->localPosition().y, y, 1e-5f) << static_cast<int>(mode);
    EXPECT_NEAR(arrow->localPosition().z, 1.6f, 1e-5f);
  }
}

TEST_F(RacerMarkersTest, BlinkingTextRunsOnRealTimeAndAnEmptyStringKeepsItsAlpha) {
  SceneObject* o = SceneObject::Create("WrongWay");
  auto* text = o->AddComponent<UIText>();
  text->text = "WRONG WAY";
  text->color = {0.2f, 0.4f, 0.6f, 1};
  o->AddComponent<TextAlpha>();
  Time::timeScale = 0;  // paused: it blinks on
  std::vector<float> seen;
  for (int i = 0; i < 8; ++i) {
    // Eight steps of 0.125 s make one second of real time, which is one full blink.
    StepFrames(1, 0.125f);
    seen.push_back(text->color.a);
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    // Works back to the time of sample i: the last was taken now, the first seven steps or 0.875 s
    // earlier.
    float t = Time::unscaledTime - 0.125f * static_cast<float>(seen.size() - 1 - i);
    // The alpha runs up and down twice as fast as time: 0.125 s gives 0.25, 0.5 s gives 1, and
    // 0.75 s is on the way down at 0.5. The steps land on both ends, so the extremes below are
    // reached.
    EXPECT_NEAR(seen[i], Mathf::PingPong(t * 2, 1), 1e-4f) << i;
  }
  EXPECT_NEAR(*std::max_element(seen.begin(), seen.end()), 1, 1e-3f) << "opaque once a second";
  EXPECT_NEAR(*std::min_element(seen.begin(), seen.end()), 0, 1e-3f) << "invisible once a second";
  EXPECT_EQ(text->color.r, 0.2f);
  EXPECT_EQ(text->color.g, 0.4f);
  EXPECT_EQ(text->color.b, 0.6f);
  text->text.clear();
  float kept = text->color.a;
  StepFrames(3, 0.1f);
  EXPECT_EQ(text->color.a, kept);
  // The time scale is a static, so leaving it at 0 would stop game time for whatever runs next.
  Time::timeScale = 1;
}

}  // namespace
}  // namespace apex
