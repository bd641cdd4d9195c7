// Slab test for boxes, quadratic solutions for spheres and capsules.
#include "platform/physics/ray_tests.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

/// First t >= 0 where the ray enters the sphere; origin outside assumed.
bool EnterSphere(const Vector3& center, float radius, const Vector3& origin,
                 const Vector3& direction, float& t) {
  Vector3 oc = origin - center;
  // The direction has unit length, so the quadratic's leading coefficient is 1 and b is half the
  // linear one. A sphere of radius 1 centred 5 ahead gives b = -5, c = 24, disc = 1 and an entry
  // at 4.
  float b = Vector3::Dot(oc, direction);
  float c = oc.sqrMagnitude() - radius * radius;
  float disc = b * b - c;
  if (disc < 0) return false;
  float hit = -b - std::sqrt(disc);
  // With the origin outside, a negative first root means that the sphere lies behind the ray.
  if (hit < 0) return false;
  t = hit;
  return true;
}

// An axis other than 0 or 2 counts as y. The result keeps unit length, which the projections in
// Capsule rely on.
Vector3 Axis(const Quaternion& rotation, int axis) {
  Vector3 local = axis == 0 ? Vector3::right() : axis == 2 ? Vector3::forward() : Vector3::up();
  return rotation * local;
}

}  // namespace

bool RayTests::Box(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents,
                   const Vector3& origin, const Vector3& direction, float maxDistance,
                   float& distance, Vector3& normal) {
  // The ray is moved into the box's own frame. A rotation keeps lengths, so distances found there
  // hold in the world too.
  Quaternion inverse = Quaternion::Inverse(rotation);
  Vector3 o = inverse * (origin - center);
  Vector3 d = inverse * direction;
  if (std::fabs(o.x) <= halfExtents.x && std::fabs(o.y) <= halfExtents.y &&
      std::fabs(o.z) <= halfExtents.z)
    return false;
  float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
  int nearAxis = -1;
  float nearSign = 0;
  for (int axis = 0; axis < 3; ++axis) {
    float oa = o[axis], da = d[axis], h = halfExtents[axis];
    // Dividing by a near-zero component would give huge or NaN values. Such a ray stays at one
    // height between this pair of faces, so it either misses outright or the axis sets no limit.
    if (std::fabs(da) < 1e-12f) {
      if (std::fabs(oa) > h) return false;
      continue;
    }
    // With h = 1, oa = 5 and da = -1, t1 is 6 and t2 is 4; the swap makes 4 the entry, through the
    // +h face.
    float t1 = (-h - oa) / da, t2 = (h - oa) / da;
    float sign = -1;  // entering through the -h face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1;
    }
    // The last slab entered decides the face hit; on a tie at an edge the lower axis keeps the
    // normal.
    if (t1 > tNear) {
      tNear = t1;
      nearAxis = axis;
      nearSign = sign;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  if (nearAxis < 0 || tNear < 0 || tNear > maxDistance) return false;
  Vector3 local;
  local[nearAxis] = nearSign;
  distance = tNear;
  normal = rotation * local;
  return true;
}

bool RayTests::Sphere(const Vector3& center, float radius, const Vector3& origin,
                      const Vector3& direction, float maxDistance, float& distance,
                      Vector3& normal) {
  // EnterSphere needs an origin outside, so this check comes first.
  if ((origin - center).sqrMagnitude() <= radius * radius) return false;
  float t = 0;
  if (!EnterSphere(center, radius, origin, direction, t) || t > maxDistance) return false;
  distance = t;
  normal = (origin + direction * t - center).normalized();
  return true;
}

bool RayTests::Capsule(const Vector3& center, const Quaternion& rotation, int axis, float radius,
                       float halfLength, const Vector3& origin, const Vector3& direction,
                       float maxDistance, float& distance, Vector3& normal) {
  Vector3 u = Axis(rotation, axis);
  Vector3 p = center - u * halfLength;
  Vector3 q = center + u * halfLength;
  // Inside: the origin lies within radius of the segment.
  float along = Mathf::Clamp(Vector3::Dot(origin - p, u), 0.0f, 2 * halfLength);
  if ((origin - (p + u * along)).sqrMagnitude() <= radius * radius) return false;

  float best = Mathf::Infinity;
  Vector3 bestNormal;
  // The cylinder's side: solve |(o + t d - p) x u| = r for the entering t.
  Vector3 oa = origin - p;
  // Without the parts along u, the side becomes a circle in a plane. dPerp is no longer of unit
  // length, so the quadratic keeps its a.
  Vector3 dPerp = direction - u * Vector3::Dot(direction, u);
  Vector3 oPerp = oa - u * Vector3::Dot(oa, u);
  float a = dPerp.sqrMagnitude();
  // A ray along the axis cannot enter through the side, only through a cap.
  if (a > 1e-12f) {
    float b = Vector3::Dot(oPerp, dPerp);
    float c = oPerp.sqrMagnitude() - radius * radius;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float t = (-b - std::sqrt(disc)) / a;
      if (t >= 0) {
        // Height of the hit above p along the axis; outside the segment it lies on the endless
        // cylinder, not on the capsule.
        float y = Vector3::Dot(oa + direction * t, u);
        if (y >= 0 && y <= 2 * halfLength) {
          best = t;
          Vector3 hit = origin + direction * t;
          bestNormal = (hit - (p + u * y)).normalized();
        }
      }
    }
  }
  // The caps.
  for (const Vector3& end : {p, q}) {
    float t = 0;
    // Whole spheres are tested, but their inner halves lie within the capsule, so the nearest
    // entry is on its real surface.
    if (EnterSphere(end, radius, origin, direction, t) && t < best) {
      best = t;
      bestNormal = (origin + direction * t - end).normalized();
    }
  }
  if (!(best <= maxDistance)) return false;
  distance = best;
  normal = bestNormal;
  return true;
}

}  // namespace apex
