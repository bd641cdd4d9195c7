// Projection onto a closed polyline, searched near the last segment first.
#include "report/route_progress.h"

#include <cmath>
#include <limits>

#include "platform/core/mathf.h"

namespace apex {
namespace {

// Turns positions near a closed route into distances along it. The constructor stores the corner
// points and the running distance at each, Nearest scans a run of segments for the closest point,
// and Project decides which run to trust. Unwrapped feeds a whole path through Project, carrying
// the segment hint from point to point and joining the steps with Wrap.
constexpr int kNearSegments = 12;  ///< segments searched on each side of the hint

}  // namespace

RouteProgress::RouteProgress(std::vector<Vector3> loop) {
  // The modulo below already closes the loop, so a last point within 0.001 of the first is dropped
  // instead of adding a near-zero segment.
  if (loop.size() >= 2 && (loop.back() - loop.front()).sqrMagnitude() < 1e-6f) loop.pop_back();
  if (loop.size() < 3) return;
  _points = std::move(loop);
  _start.resize(_points.size());
  float total = 0;
  for (size_t i = 0; i < _points.size(); ++i) {
    _start[i] = total;
    total += (_points[(i + 1) % _points.size()] - _points[i]).magnitude();
  }
  _length = total;
  if (_length <= 0) _points.clear();
}

float RouteProgress::Nearest(const Vector3& p, int first, int count, int& segment,
                             float& distanceSq) const {
  const int n = static_cast<int>(_points.size());
  float best = std::numeric_limits<float>::max(), along = 0;
  for (int k = 0; k < count; ++k) {
    // A window may start below 0: with 100 points, index -12 becomes segment 88.
    int i = ((first + k) % n + n) % n;
    const Vector3& a = _points[static_cast<size_t>(i)];
    const Vector3& b = _points[static_cast<size_t>((i + 1) % n)];
    Vector3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0;
    float d2 = (a + ab * t - p).sqrMagnitude();
    if (d2 < best) {
      best = d2;
      segment = i;
      along = _start[static_cast<size_t>(i)] + std::sqrt(len2) * t;
    }
  }
  distanceSq = best;
  return along;
}

float RouteProgress::Project(const Vector3& p, int* hint) const {
  if (empty()) return 0;
  const int n = static_cast<int>(_points.size());
  int segment = 0;
  float d2 = 0, along = 0;
  if (hint && *hint >= 0 && *hint < n && 2 * kNearSegments + 1 < n) {
    along = Nearest(p, *hint - kNearSegments, 2 * kNearSegments + 1, segment, d2);
    // Far from every nearby segment (a respawn, a shortcut): the whole route is searched.
    int near = segment;
    float nearD2 = d2;
    float whole = Nearest(p, 0, n, segment, d2);
    // Both searches have run by now. The nearby match wins while its squared distance is at most
    // four times the best plus 25: with the best at 0 it may be 5 away, with the best at 10 about
    // 20.6. This keeps a route that passes close to itself from switching branches.
    if (nearD2 <= d2 * 4 + 25) {
      segment = near;
    } else {
      along = whole;
    }
  } else {
    along = Nearest(p, 0, n, segment, d2);
  }
  if (hint) *hint = segment;
  // The end of the last segment is the same place as the start, so it becomes 0.
  return along >= _length ? along - _length : along;
}

float RouteProgress::Wrap(float delta) const {
  if (_length <= 0) return delta;
  float half = _length * 0.5f;
  while (delta > half) delta -= _length;
  while (delta < -half) delta += _length;
  return delta;
}

std::vector<float> RouteProgress::Unwrapped(const std::vector<Vector3>& path) const {
  std::vector<float> out;
  out.reserve(path.size());
  if (path.empty()) return out;
  if (empty()) {
    float total = 0;
    out.push_back(0);
    for (size_t i = 1; i < path.size(); ++i) {
      total += (path[i] - path[i - 1]).magnitude();
      out.push_back(total);
    }
    return out;
  }
  int hint = -1;
  float last = Project(path[0], &hint);
  float progress = last;
  out.push_back(progress);
  for (size_t i = 1; i < path.size(); ++i) {
    float d = Project(path[i], &hint);
    // On a loop of 1000, going from 990 to 5 gives -985, which wraps to +15, so progress reaches
    // 1005. Successive points must lie less than half a loop apart to count in the right
    // direction.
    progress += Wrap(d - last);
    last = d;
    out.push_back(progress);
  }
  return out;
}

}  // namespace apex
