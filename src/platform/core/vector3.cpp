// Interpolation, projection and angle helpers for three-component vectors.
#include "platform/core/vector3.h"

#include <algorithm>

#include "platform/core/mathf.h"

namespace apex {

namespace {

// Below this squared length a vector has no usable direction.
constexpr float kMinSqrLength = 1e-15f;

}  // namespace

// Only this form clamps: a t of 1.5 ends at b, whereas LerpUnclamped goes on half the distance
// beyond it.
Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  Vector3 delta = target - current;
  float sqrDistance = delta.sqrMagnitude();
  // The zero test keeps the division below from being 0 / 0. Squaring would hide the sign of a
  // negative maxDelta, so that is tested separately; such a step moves away from the target.
  if (sqrDistance == 0 || (maxDelta >= 0 && sqrDistance <= maxDelta * maxDelta)) return target;
  // From (0, 0, 0) towards (10, 0, 0), a maxDelta of 3 gives (3, 0, 0) and one of -3 gives (-3, 0,
  // 0).
  return current + delta / std::sqrt(sqrDistance) * maxDelta;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  float sqrLength = onNormal.sqrMagnitude();
  if (sqrLength < kMinSqrLength) return zero();
  // Dividing by the squared length cancels the length of onNormal, so it need not be a unit
  // vector: (2, 3, 0) on (0, 2, 0) gives a factor of 6 / 4 and the result (0, 3, 0).
  return onNormal * (Dot(v, onNormal) / sqrLength);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  // For a normal too short to use, Project gives zero and v comes back unchanged.
  return v - Project(v, planeNormal);
}

Vector3 Vector3::Reflect(const Vector3& direction, const Vector3& normal) {
  // Takes away twice the part along normal. Nothing divides by the normal's length, so it has to
  // be a unit vector: (1, -1, 0) against (0, 1, 0) gives (1, 1, 0).
  return direction - normal * (2 * Dot(normal, direction));
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  if (from.sqrMagnitude() < kMinSqrLength || to.sqrMagnitude() < kMinSqrLength) return 0;
  // atan2 of |cross| and dot stays accurate near 0 and 180 degrees, where acos does not.
  double ax = from.x, ay = from.y, az = from.z;
  double bx = to.x, by = to.y, bz = to.z;
  double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
  double dot = ax * bx + ay * by + az * bz;
  return static_cast<float>(std::atan2(cross, dot) * (180.0 / 3.14159265358979323846));
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  float angle = Angle(from, to);
  // Only the sign of the dot product counts, so axis can have any length; if it is perpendicular
  // to the cross product, the angle stays positive. From forward to right about up gives +90.
  return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  // A negative limit would look positive once squared below, so it is handled first.
  if (maxLength <= 0) return zero();
  float sqrLength = v.sqrMagnitude();
  if (sqrLength <= maxLength * maxLength) return v;
  return v / std::sqrt(sqrLength) * maxLength;
}

Vector3 Vector3::Min(const Vector3& a, const Vector3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::Max(const Vector3& a, const Vector3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

}  // namespace apex
