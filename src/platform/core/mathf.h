// Scalar helpers shared by game code: clamps, interpolation, angles, rounding and noise.
#pragma once

namespace apex {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  static constexpr float Epsilon = 1.17549435e-38f;
  static constexpr float Infinity = __builtin_huge_valf();

  static float Clamp(float v, float lo, float hi);
  static int Clamp(int v, int lo, int hi);
  static float Clamp01(float v);
  /// a + (b - a) * t with t clamped to 0..1.
  static float Lerp(float a, float b, float t);
  static float LerpUnclamped(float a, float b, float t);
  /// Where v lies between a and b, clamped to 0..1; 0 when a == b.
  static float InverseLerp(float a, float b, float v);
  /// Steps current towards target by at most maxDelta, never passing it.
  static float MoveTowards(float current, float target, float maxDelta);
  /// MoveTowards for angles in degrees, along the shorter way round; lands exactly on target.
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  /// Wraps t into [0, length); 0 when length <= 0.
  static float Repeat(float t, float length);
  /// Bounces t between 0 and length (0 at t = 0, length at t = length); 0 when length <= 0.
  static float PingPong(float t, float length);
  /// Shortest signed difference target - current in degrees, in -180..180.
  static float DeltaAngle(float current, float target);
  /// Lerp between angles in degrees along the shorter way, t clamped to 0..1.
  static float LerpAngle(float a, float b, float t);
  /// Hermite ease between from and to, t clamped to 0..1.
  static float SmoothStep(float from, float to, float t);
  /// Critically damped spring towards target that settles in about smoothTime seconds.
  /// velocity (units per second) is carried between calls; speed is capped at maxSpeed.
  /// Never passes the target; a deltaTime <= 0 leaves current and velocity as they are.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  /// Rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
  static float Round(float v);
  /// The int conversions saturate at the int range; NaN gives 0.
  static int RoundToInt(float v);
  static int FloorToInt(float v);
  static int CeilToInt(float v);
  static float Sign(float v);  ///< 1 for v >= 0, else -1
  /// True when a and b differ by less than a millionth of the larger magnitude (or by a few
  /// smallest normal floats near zero).
  static bool Approximately(float a, float b);
  /// Two-dimensional gradient noise, deterministic, in 0..1; exactly 0.5 at whole-number
  /// coordinates and for non-finite input. The pattern repeats every 256 units.
  static float PerlinNoise(float x, float y);
};

}  // namespace apex
