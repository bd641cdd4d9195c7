// Exact ray tests against boxes, spheres and capsules, used for the convex colliders in ray casts.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

/// Each test takes a unit direction and reports the first surface crossing within maxDistance
/// with the outward normal there. A ray whose origin is inside the shape or on its surface
/// reports nothing (a collider around the ray's origin is not hit).
class RayTests {
 public:
  static bool Box(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents,
                  const Vector3& origin, const Vector3& direction, float maxDistance,
                  float& distance, Vector3& normal);
  static bool Sphere(const Vector3& center, float radius, const Vector3& origin,
                     const Vector3& direction, float maxDistance, float& distance, Vector3& normal);
  /// Capsule along local `axis` (0 x, 1 y, 2 z): a segment of 2 * halfLength swept by radius.
  static bool Capsule(const Vector3& center, const Quaternion& rotation, int axis, float radius,
                      float halfLength, const Vector3& origin, const Vector3& direction,
                      float maxDistance, float& distance, Vector3& normal);
};

}  // namespace apex
