// The closed route of a track: cached waypoints, queried by distance along a Catmull-Rom spline.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/vector3.h"

namespace apex {

/// Sits on the route's container object; its waypoints are normally the container's children.
/// Positions and cumulative distances are cached once when the component wakes up; lookups never
/// allocate. Lookups keep their working values in the fields below, so they are not reentrant.
class WaypointCircuit : public Component {
  APEX_COMPONENT(WaypointCircuit)

 public:
  /// The ordered waypoints of the circuit, as authored with the track.
  struct WaypointList {
    Ref<WaypointCircuit> circuit;  ///< back reference, filled by authoring tools
    std::vector<Ref<Transform>> items;
    static void Reflect(RecordBuilder<WaypointList>& r) {
      r.Field("circuit", &WaypointList::circuit).Field("items", &WaypointList::items);
    }
  };

  /// A place on the route and the unit direction the route runs there.
  struct RoutePoint {
    Vector3 position;
    Vector3 direction;
    RoutePoint() = default;
    RoutePoint(const Vector3& p, const Vector3& d) : position(p), direction(d) {}
  };

  /// Orders waypoint transforms by their object names, byte by byte ("WP10" before "WP2").
  struct TransformNameComparer {
    bool operator()(const Transform* a, const Transform* b) const;
  };

  WaypointList waypointList;
  /// Cumulative route distance at each cached point; numPoints + 1 entries, the last being the
  /// length of the closed loop.
  std::vector<float> distances;
  /// Number of waypoints that were cached (missing ones are left out).
  int numPoints = 0;
  /// Cached waypoint positions; numPoints + 1 entries, the last repeating the first.
  std::vector<Vector3> points;
  // Working storage of the most recent lookup.
  int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
  float i = 0;
  Vector3 P0, P1, P2, P3;
  bool showPath = true;
  float pathSmoothness = 100;  ///< line segments per loop in a development view
  Color pathColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

  static void Reflect(TypeBuilder<WaypointCircuit>& t) {
    t.Field("waypointList", &WaypointCircuit::waypointList)
        .Field("showPath", &WaypointCircuit::showPath)
        .Field("pathSmoothness", &WaypointCircuit::pathSmoothness)
        .Field("pathColor", &WaypointCircuit::pathColor);
  }

  void Awake() override;

  /// The waypoint transforms (waypointList.items).
  std::vector<Ref<Transform>>& Waypoints() { return waypointList.items; }
  /// Total length of the closed loop in world units; 0 until the first lookup fills it from the
  /// last entry of `distances`.
  float Length() const { return _length; }
  void SetLength(float length) { _length = length; }

  /// Position and direction at a distance along the route; any distance, wrapped around the loop.
  RoutePoint GetRoutePoint(float dist);
  /// Spline position at a distance along the route; any distance, wrapped around the loop. A
  /// route of fewer than two waypoints answers with its single waypoint (or the container).
  Vector3 GetRoutePosition(float dist);
  /// The spline segment from p1 (t = 0) to p2 (t = 1).
  static Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                            const Vector3& p3, float t);
  /// Rebuilds `points`, `distances` and `numPoints` from the live waypoints. Track code that
  /// creates its waypoints after this component woke up calls it once they exist.
  void CachePositionsAndDistances();
  /// Authoring: replaces the waypoints by the container's direct children sorted by name.
  void AddWaypointsFromChildren();

 private:
  /// The one point a degenerate route answers with: its single waypoint, or the container.
  const Transform* FallbackPoint() const;

  float _length = 0;
};

}  // namespace apex
