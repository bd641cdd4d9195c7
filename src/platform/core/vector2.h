// Two-component float vector (screen, UI and map coordinates).
#pragma once

#include <cmath>

namespace apex {

// Does two-component arithmetic by value, starting from (0, 0) by default. The operators return
// new vectors except += and -=, which change the left side and return it for chaining. Distance
// and normalized rest on magnitude, while sqrMagnitude leaves out the square root for comparing
// lengths.
struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float ax, float ay) : x(ax), y(ay) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Divides without testing s, so the caller rules out zero first, as normalized does.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2& operator+=(const Vector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vector2& operator-=(const Vector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // The comparison is exact, so values that differ only by rounding are unequal.
  constexpr bool operator==(const Vector2& o) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    float m = magnitude();
    // A length of 1e-5 or less gives zero instead of a division by almost nothing. For (3, 4), m
    // is 5 and the result is (0.6, 0.8).
    return m > 1e-5f ? *this / m : zero();
  }
  static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
  /// Linear interpolation with t clamped to 0..1.
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
};

}  // namespace apex
