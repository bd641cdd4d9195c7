// Three-component float vector in the left-handed, +y up, +z forward, +x right convention.
#pragma once

#include <cmath>

namespace apex {

// Holds three floats, 0 by default, and combines them by value: the plain operators return new
// vectors, while the compound ones and Normalize change the vector they are called on. The *
// operator takes a float; products of two vectors go through Dot, Cross or Scale. Distance and
// normalized rest on magnitude, and sqrMagnitude leaves out the square root for comparing lengths.
// Interpolation, projection, angles and clamping are only declared here and defined out of line.
struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  // Together with the next five these fix which way the axes point, and Cross follows them:
  // Cross(up(), forward()) is right().
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Divides without testing s, so the caller rules out zero first, as normalized does.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  // Taking s by value matters when it comes from this same vector: v *= v.x scales y and z by the
  // old x, not by the one just changed.
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  /// Exact component equality (no tolerance); use Distance for approximate checks.
  constexpr bool operator==(const Vector3& o) const = default;
  // Index 0 is x, 1 is y, and any other value, negative ones included, gives z.
  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Compare it with a squared limit: (1, 2, 2) gives 9, which is within a distance of 3 because 9
  // <= 3 * 3.
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  /// Unit vector in the same direction; zero when the length is below 1e-5.
  Vector3 normalized() const {
    float m = magnitude();
    // For (0, 3, 4), m is 5 and the result is (0, 0.6, 0.8).
    return m > 1e-5f ? *this / m : zero();
  }
  // A vector too short to normalize becomes zero, so read its length beforehand if it is needed.
  void Normalize() { *this = normalized(); }

  static constexpr float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }
  // Swapping a and b flips the sign of the result. Parallel vectors give zero, which has no
  // direction to normalize.
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  /// Linear interpolation with t clamped to 0..1.
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
  // A t outside 0..1 carries on along the line: 2 from (0, 0, 0) to (1, 0, 0) gives (2, 0, 0).
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // With a maxDelta of 0 or more it stops at target instead of passing it.
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
  static Vector3 Project(const Vector3& v, const Vector3& onNormal);
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
  // normal has to be of unit length.
  static Vector3 Reflect(const Vector3& direction, const Vector3& normal);
  /// Unsigned angle in degrees, 0..180.
  static float Angle(const Vector3& from, const Vector3& to);
  /// Angle in degrees from `from` to `to`, signed by the rotation sense about `axis`.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  // Keeps the direction and leaves a vector within the limit as it is; a limit of 0 or less gives
  // zero.
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
  // Picks each component separately, so the result may equal neither input: (1, 5, 0) and (2, 3,
  // 0) give (1, 3, 0).
  static Vector3 Min(const Vector3& a, const Vector3& b);
  static Vector3 Max(const Vector3& a, const Vector3& b);
};

// A member operator can't have the float on its left, so this free one handles 2 * v.
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

}  // namespace apex
