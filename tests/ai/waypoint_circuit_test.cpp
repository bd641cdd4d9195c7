// Route lookups: wrapping, exact waypoints, degenerate routes and ordering children by name.
#include "ai/waypoint_circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Lays out routes of child waypoints and checks both the tables a route caches and the positions
// and directions it looks up by distance. MakeRoute fills the waypoint list while the route is
// inactive, then activates it so that the caching sees the finished list. The tests then ask for
// points by distance, and some read the indices and control points that the last lookup left in
// the component, so the order of lookups matters there.
class WaypointCircuitTest : public testing::RuntimeTest {
 protected:
  /// A route container with one child waypoint per position, cached when it wakes up.
  WaypointCircuit* MakeRoute(std::initializer_list<Vector3> positions) {
    SceneObject* route = SceneObject::Create("Route", false);
    auto* circuit = route->AddComponent<WaypointCircuit>();
    int n = 0;
    for (const Vector3& p : positions) {
      SceneObject* wp = SceneObject::Create("WP" + std::to_string(n++));
      // Parenting comes before placing, so p is the waypoint's final world position.
      wp->transform()->SetParent(route->transform());
      wp->transform()->SetPosition(p);
      circuit->waypointList.items.emplace_back(wp->transform());
    }
    route->SetActive(true);
    return circuit;
  }

  // Each side is 10 long, so the corners lie at distances 0, 10, 20 and 30, and 40 is a full lap.
  WaypointCircuit* MakeSquare() {
    return MakeRoute({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
  }
};

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(WaypointCircuitTest, CachesPointsAndCumulativeDistancesOfTheClosedLoop) {
  WaypointCircuit* c = MakeSquare();
  EXPECT_EQ(c->numPoints, 4);
  ASSERT_EQ(c->distances.size(), 5u);
  // Exact comparison holds because every side is axis-aligned with a length of exactly 10. The
  // fifth entry adds the closing side from {0, 0, 10} back to the start.
  EXPECT_EQ(c->distances, (std::vector<float>{0, 10, 20, 30, 40}));
  ASSERT_EQ(c->points.size(), 5u);
  EXPECT_EQ(c->points[4], c->points[0]);
  EXPECT_EQ(c->Length(), 0) << "the length is filled by the first lookup";
  c->GetRoutePosition(1);
  EXPECT_EQ(c->Length(), 40);
}

TEST_F(WaypointCircuitTest, WaypointsSitAtTheirCumulativeDistances) {
  WaypointCircuit* c = MakeSquare();
  struct Case {
    float dist;
    Vector3 expected;
  };
  for (auto [dist, expected] : {Case{0, {0, 0, 0}},
                                {10, {10, 0, 0}},
                                {20, {10, 0, 10}},
                                {30, {0, 0, 10}},
                                {40, {0, 0, 0}}}) {
    SCOPED_TRACE(dist);
    ExpectNear(c->GetRoutePosition(dist), expected);
  }
  // At distance 0 the lookup lands on waypoint 0 as the end of the last segment.
  c->GetRoutePosition(0);
  EXPECT_EQ(c->p2n, 0);
  EXPECT_EQ(c->i, 1);
}

TEST_F(WaypointCircuitTest, DistancesWrapAroundTheLoop) {
  WaypointCircuit* c = MakeSquare();
  for (float x : {0.5f, 3.0f, 12.5f, 27.0f, 39.0f}) {
    SCOPED_TRACE(x);
    // A lap is 40, so 120 is three laps, and -0.5 must match 39.5. The tolerance is looser because
    // larger distances lose more float precision.
    ExpectNear(c->GetRoutePosition(40 + x), c->GetRoutePosition(x), 1e-3f);
    ExpectNear(c->GetRoutePosition(120 + x), c->GetRoutePosition(x), 1e-3f);
    ExpectNear(c->GetRoutePosition(-x), c->GetRoutePosition(40 - x), 1e-3f);
  }
}

TEST_F(WaypointCircuitTest, RoutePointFacesAlongTheRoute) {
  WaypointCircuit* c = MakeSquare();
  WaypointCircuit::RoutePoint start = c->GetRoutePoint(0);
  ExpectNear(start.position, {0, 0, 0});
  EXPECT_NEAR(start.direction.magnitude(), 1, 1e-4f);
  // At a corner the spline cuts across: it runs from the last waypoint's side towards the next.
  EXPECT_GT(start.direction.x, 0.5f);
  // The corner's neighbours are {0, 0, 10} and {10, 0, 0}, so the spline's tangent there points
  // along (10, 0, -10), about (0.7, 0, -0.7) once normalised.
  EXPECT_LT(start.direction.z, -0.5f);
  EXPECT_GT(c->GetRoutePoint(5).direction.x, 0.9f) << "the first segment runs along +x";
  WaypointCircuit::RoutePoint side = c->GetRoutePoint(15);
  EXPECT_GT(side.direction.z, 0.9f) << "the second segment runs along +z";
}

TEST_F(WaypointCircuitTest, CatmullRomPassesThroughItsInnerPoints) {
  // Uneven, bent control points keep the result from being right by symmetry alone.
  Vector3 p0{-3, 1, 0}, p1{0, 0, 0}, p2{4, 2, 1}, p3{9, 0, 5};
  ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 0), p1);
  ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 1), p2);
}

TEST_F(WaypointCircuitTest, TwoWaypointsRunOutAndBack) {
  WaypointCircuit* c = MakeRoute({{0, 0, 0}, {10, 0, 0}});
  EXPECT_EQ(c->distances, (std::vector<float>{0, 10, 20}));
  ExpectNear(c->GetRoutePosition(10), {10, 0, 0});
  // 5 is halfway out and 15 halfway back. The end points double as outer control points, so both
  // halves ease alike and meet at the same spot.
  ExpectNear(c->GetRoutePosition(5), c->GetRoutePosition(15), 1e-3f);
  // The two lookups above are arguments of one call and may run in either order, so a fresh one
  // decides which segment the remembered points belong to.
  c->GetRoutePosition(5);
  EXPECT_EQ(c->P0, c->P2);
  EXPECT_EQ(c->P3, c->P1);
}

TEST_F(WaypointCircuitTest, FewerThanTwoWaypointsLogAndAnswerWithTheOnePointThereIs) {
  WaypointCircuit* one = MakeRoute({{3, 1, 4}});
  EXPECT_TRUE(log.Contains("WaypointCircuit on Route: a route needs at least 2 waypoints, found 1",
                           LogLevel::Error));
  EXPECT_TRUE(one->distances.empty());
  // A yaw of 90 turns forward from +z to +x, so the expected direction can come from the
  // waypoint's own rotation.
  one->Waypoints()[0]->SetRotation(Quaternion::Euler(0, 90, 0));
  for (float dist : {0.0f, 7.0f, -3.0f}) {
    WaypointCircuit::RoutePoint p = one->GetRoutePoint(dist);
    ExpectNear(p.position, {3, 1, 4});
    ExpectNear(p.direction, {1, 0, 0});
  }

  WaypointCircuit* none = MakeRoute({});
  // With no waypoint to answer for it, the route's own position and its unrotated forward, +z, are
  // expected.
  none->transform()->SetPosition({5, 0, 5});
  ExpectNear(none->GetRoutePosition(12), {5, 0, 5});
  ExpectNear(none->GetRoutePoint(12).direction, {0, 0, 1});
}

TEST_F(WaypointCircuitTest, MissingWaypointsAreLeftOutWhenCaching) {
  WaypointCircuit* c = MakeSquare();
  SceneObject* gone = c->Waypoints()[1]->gameObject();
  Object::Destroy(gone);
  StepFrames(1);
  // The tables still describe four waypoints until they are rebuilt. The diagonal from {0, 0, 0}
  // to {10, 0, 10} then replaces two sides, giving about 14.14 + 10 + 10 = 34.14.
  c->CachePositionsAndDistances();
  EXPECT_EQ(c->numPoints, 3);
  ASSERT_EQ(c->points.size(), 4u);
  EXPECT_EQ(c->points[1], (Vector3{10, 0, 10}));
  EXPECT_NEAR(c->distances.back(), 10 * std::sqrt(2.0f) + 10 + 10, 1e-4f);
  // Running to 40 goes past the 34.14 lap, so wrapped lookups are covered too. The bounds leave 4
  // units around the square for the spline to swing wide.
  for (float d = 0; d < 40; d += 0.5f) {
    Vector3 p = c->GetRoutePosition(d);
    EXPECT_FALSE(p.x < -4 || p.z < -4 || p.x > 14 || p.z > 14) << d;
  }
}

TEST_F(WaypointCircuitTest, FillingFromChildrenSortsByNameCharacterByCharacter) {
  SceneObject* route = SceneObject::Create("Route");
  auto* c = route->AddComponent<WaypointCircuit>();
  for (const char* name : {"WP2", "WP10", "WP1"}) {
    SceneObject* wp = SceneObject::Create(name);
    wp->transform()->SetParent(route->transform());
  }
  c->AddWaypointsFromChildren();
  ASSERT_EQ(c->Waypoints().size(), 3u);
  EXPECT_EQ(c->Waypoints()[0]->gameObject()->name, "WP1");
  // "WP1" is a prefix of "WP10" and so comes first, and '1' sorts before '2', which puts WP10
  // ahead of WP2. Sorting by number would give 1, 2, 10.
  EXPECT_EQ(c->Waypoints()[1]->gameObject()->name, "WP10");
  EXPECT_EQ(c->Waypoints()[2]->gameObject()->name, "WP2");
}

}  // namespace
}  // namespace apex
