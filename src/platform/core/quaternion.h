// Rotation quaternion; Euler angles are degrees applied in the order z, then x, then y.
#pragma once

#include "platform/core/vector3.h"

namespace apex {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  /// Rotation by Euler angles in degrees: z first, then x, then y (all about fixed world axes).
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(const Vector3& deg) { return Euler(deg.x, deg.y, deg.z); }
  /// Euler angles in degrees, each in 0..360, that Euler() turns back into this rotation.
  Vector3 eulerAngles() const;
  /// Rotation by angleDeg about axis (any length); identity for a zero axis.
  static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
  /// Rotation whose +z looks along `forward` and whose +y is as close to `up` as possible.
  /// A zero `forward` gives identity; when `up` is zero or along `forward`, the shortest turn
  /// of +z onto `forward`.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  /// Shortest rotation that turns direction `from` onto `to`; identity if either is zero.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  /// Identity for a zero quaternion.
  static Quaternion Inverse(const Quaternion& q);
  /// Spherical interpolation along the shorter arc, t clamped to 0..1.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  /// Normalized linear interpolation along the shorter arc, t clamped to 0..1.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  /// Turns `from` towards `to` by at most maxDeg degrees (not past `to`, not away from it).
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg);
  /// Angle in degrees between two rotations, 0..180.
  static float Angle(const Quaternion& a, const Quaternion& b);
  static float Dot(const Quaternion& a, const Quaternion& b);
  /// Unit-length copy; identity for a zero quaternion.
  Quaternion normalized() const;

  /// Composition: (a * b) * v == a * (b * v), so b is applied first.
  Quaternion operator*(const Quaternion& o) const;
  /// Rotates v; a positive angle about +y turns +z towards +x.
  Vector3 operator*(const Vector3& v) const;
  constexpr bool operator==(const Quaternion& o) const = default;
};

}  // namespace apex
