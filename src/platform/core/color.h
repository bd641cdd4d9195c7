// RGBA colour with float channels in 0..1.
#pragma once

namespace apex {

// Plain colour value with named constants, usable in constant expressions. Channels are stored as
// given, without clamping.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  // Alpha defaults to 1, so Color(1, 0, 0) is opaque red.
  constexpr Color(float ar, float ag, float ab, float aa = 1) : r(ar), g(ag), b(ab), a(aa) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  // Compares channels exactly, so a rounding difference in one channel makes two colours unequal.
  constexpr bool operator==(const Color& o) const = default;
  /// Channel-wise interpolation with t clamped to 0..1.
  static Color Lerp(const Color& a, const Color& b, float t);
};

}  // namespace apex
