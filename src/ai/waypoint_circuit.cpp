// The closed route of a track: cached waypoints, queried by distance along a Catmull-Rom spline.
#include "ai/waypoint_circuit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"

namespace apex {

// Turns a list of waypoint transforms into a closed loop that can be queried by distance. Caching
// stores positions and cumulative straight-line distances; a position query then wraps its
// distance, finds the segment and blends four neighbouring points, and a route point adds a
// direction from two such queries. With two or more waypoints cached, later moves show only after
// caching again. Queries overwrite shared index and point members.
bool WaypointCircuit::TransformNameComparer::operator()(const Transform* a,
                                                        const Transform* b) const {
  return a->gameObject()->name < b->gameObject()->name;
}

void WaypointCircuit::Awake() { CachePositionsAndDistances(); }

void WaypointCircuit::CachePositionsAndDistances() {
  // A waypoint object that no longer exists is left out, so the spline never bends through the
  // world origin and the loop length stays the length of the waypoints that are there.
  std::vector<const Transform*> live;
  live.reserve(waypointList.items.size());
  for (const Ref<Transform>& item : waypointList.items)
    if (const Transform* t = item.get()) live.push_back(t);

  numPoints = static_cast<int>(live.size());
  points.clear();
  distances.clear();
  _length = 0;
  if (numPoints < 2) {
    Debug::LogError("WaypointCircuit on " + name() +
                    ": a route needs at least 2 waypoints, found " + std::to_string(numPoints));
    return;
  }
  size_t n = live.size();
  // The extra entry closes the loop: four waypoints on a square of side 10 give distances 0, 10,
  // 20, 30, 40, with the first position repeated last.
  points.resize(n + 1);
  distances.resize(n + 1);
  float acc = 0;
  for (size_t k = 0; k <= n; ++k) {
    Vector3 a = live[k % n]->position();
    Vector3 b = live[(k + 1) % n]->position();
    points[k] = a;
    distances[k] = acc;
    acc += Vector3::Distance(a, b);
  }
}

const Transform* WaypointCircuit::FallbackPoint() const {
  for (const Ref<Transform>& item : waypointList.items)
    if (const Transform* t = item.get()) return t;
  return transform();
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
  if (numPoints < 2 || distances.empty()) {
    const Transform* t = FallbackPoint();
    return t ? t->position() : Vector3::zero();
  }
  if (_length == 0) _length = distances.back();
  // Every cached point in one place: the loop has no length to wrap around.
  if (!(_length > 0)) return points[0];
  if (!std::isfinite(dist)) dist = 0;

  // Floor wraps negative distances too: on a loop of 40, -5 becomes 35. The clamp absorbs
  // rounding.
  dist = dist - std::floor(dist / _length) * _length;
  dist = Mathf::Clamp(dist, 0.0f, _length);

  int n = numPoints;
  int k = 0;
  while (k < n && distances[static_cast<size_t>(k)] < dist) ++k;

  // k ends the segment: on that square, 25 stops at k = 3, halfway from point 2 to point 3.
  // Distance 0 stops at k = 0, the closing segment at fraction 1, which is point 0.
  p1n = (k - 1 + n) % n;
  i = Mathf::InverseLerp(distances[static_cast<size_t>(p1n)], distances[static_cast<size_t>(k)],
                         dist);
  p0n = (k - 2 + n) % n;
  p3n = (k + 1) % n;
  p2n = k % n;

  P0 = points[static_cast<size_t>(p0n)];
  P1 = points[static_cast<size_t>(p1n)];
  P2 = points[static_cast<size_t>(p2n)];
  P3 = points[static_cast<size_t>(p3n)];
  return CatmullRom(P0, P1, P2, P3, i);
}

WaypointCircuit::RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
  if (numPoints < 2 || distances.empty()) {
    const Transform* t = FallbackPoint();
    if (!t) return RoutePoint(Vector3::zero(), Vector3::forward());
    return RoutePoint(t->position(), t->forward());
  }
  Vector3 p1 = GetRoutePosition(dist);
  Vector3 p2 = GetRoutePosition(dist + 0.1f);
  return RoutePoint(p1, (p2 - p1).normalized());
}

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend.
Vector3 WaypointCircuit::CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                    const Vector3& p3, float t) {
  float t2 = t * t;
  float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Replaces only the list; queries follow it once CachePositionsAndDistances has run.
void WaypointCircuit::AddWaypointsFromChildren() {
  std::vector<Transform*> children = transform()->children();
  // Names compare as text, so "10" sorts before "2" unless zero-padded; equal names keep child
  // order.
  std::stable_sort(children.begin(), children.end(), TransformNameComparer{});
  waypointList.items.clear();
  for (Transform* child : children) waypointList.items.emplace_back(child);
}

}  // namespace apex
