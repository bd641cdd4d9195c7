// Distance round a closed route for points near it: each point is projected onto the route's
// polyline, and a run of points becomes one progress that keeps growing past the line.
#pragma once

#include <vector>

#include "platform/core/vector3.h"

namespace apex {

class RouteProgress {
 public:
  RouteProgress() = default;
  /// `loop` is the closed route as a polyline; a last point equal to the first is allowed.
  /// Fewer than 3 distinct points give an empty route (every projection is 0).
  explicit RouteProgress(std::vector<Vector3> loop);

  bool empty() const { return _points.size() < 3; }
  /// Length of the loop, metres.
  float length() const { return _length; }
  const std::vector<Vector3>& points() const { return _points; }

  /// Distance along the loop (0..length) of the point of the route nearest to `p`. When `hint`
  /// holds a segment index from an earlier call, segments near it are searched first so a
  /// route passing near itself is followed; it is updated to the segment found.
  float Project(const Vector3& p, int* hint = nullptr) const;
  /// `delta` wrapped into -length/2 .. length/2: the step between two projections.
  float Wrap(float delta) const;

  /// Progress of a path of points: the first point's projection, then each step added on, so
  /// crossing the line counts on instead of starting again from 0. An empty route measures the
  /// path's own length instead.
  std::vector<float> Unwrapped(const std::vector<Vector3>& path) const;

 private:
  float Nearest(const Vector3& p, int first, int count, int& segment, float& distanceSq) const;

  std::vector<Vector3> _points;  ///< open list: segment i runs from point i to point i+1 (mod n)
  std::vector<float> _start;     ///< distance along the loop at each point
  float _length = 0;
};

}  // namespace apex
