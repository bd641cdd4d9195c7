// Scalar helpers: clamps, interpolation, angles, half-to-even rounding and gradient noise.
#include "platform/core/mathf.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace apex {

namespace {

// Converts an integral-valued float to int, saturating instead of overflowing (NaN gives 0).
int SaturatingToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The reference gradient-noise permutation of 0..255; indices wrap at 256.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  199, 106, 157, 184, 84,  204, 176, 115,
    121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141,
    128, 195, 78,  66,  215, 61,  156, 180};

int Hash(int x, int y) { return kPermutation[(kPermutation[x & 255] + y) & 255]; }

// Dot product of one of eight lattice gradients with the offset (dx, dy) from that lattice point.
// The diagonal gradients make the extreme value 1 at a cell centre, so the raw noise spans -1..1.
double Gradient(int hash, double dx, double dy) {
  switch (hash & 7) {
    case 0:
      return dx + dy;
    case 1:
      return -dx + dy;
    case 2:
      return dx - dy;
    case 3:
      return -dx - dy;
    case 4:
      return dx;
    case 5:
      return -dx;
    case 6:
      return dy;
    default:
      return -dy;
  }
}

// 6t^5 - 15t^4 + 10t^3: flat first and second derivative at the lattice points.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double LerpD(double a, double b, double t) { return a + (b - a) * t; }

// The lattice cell index of a coordinate, wrapped into 0..255 without integer overflow.
int LatticeIndex(double floored) {
  return static_cast<int>(floored - 256.0 * std::floor(floored / 256.0));
}

}  // namespace

float Mathf::Clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

int Mathf::Clamp(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

float Mathf::Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

float Mathf::Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float Mathf::LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float Mathf::InverseLerp(float a, float b, float v) {
  if (a == b) return 0;
  return Clamp01((v - a) / (b - a));
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::Repeat(float t, float length) {
  if (!(length > 0)) return 0;
  // fmod is exact, so only the wrap of a negative remainder can round up to length itself.
  float r = std::fmod(t, length);
  if (r < 0) r += length;
  if (r >= length) r = 0;
  return r;
}

float Mathf::PingPong(float t, float length) {
  if (!(length > 0)) return 0;
  t = Repeat(t, length * 2);
  return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
  // A zero step would divide by zero below; nothing moves in no time.
  if (!(deltaTime > 0)) return current;
  smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
  maxSpeed = maxSpeed > 0 ? maxSpeed : 0;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Pade-style approximation of exp(-x) that stays stable for large steps.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never pass the original target: stop on it with no velocity left.
  if ((originalTarget - current > 0) == (output > originalTarget)) {
    output = originalTarget;
    velocity = 0;
  }
  return output;
}

float Mathf::Round(float v) {
  // Explicit half-to-even, independent of the floating-point rounding mode.
  if (!std::isfinite(v)) return v;
  float lower = std::floor(v);
  float fraction = v - lower;  // exact for every float
  if (fraction < 0.5f) return lower;
  if (fraction > 0.5f) return lower + 1.0f;
  return std::fmod(lower, 2.0f) == 0 ? lower : lower + 1.0f;
}

int Mathf::RoundToInt(float v) { return SaturatingToInt(Round(v)); }

int Mathf::FloorToInt(float v) { return SaturatingToInt(std::floor(v)); }

int Mathf::CeilToInt(float v) { return SaturatingToInt(std::ceil(v)); }

float Mathf::Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

bool Mathf::Approximately(float a, float b) {
  float scale = std::fmax(std::fabs(a), std::fabs(b));
  float tolerance = std::fmax(1e-6f * scale, Epsilon * 8);
  return std::fabs(b - a) < tolerance;
}

float Mathf::PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  double fx = std::floor(static_cast<double>(x));
  double fy = std::floor(static_cast<double>(y));
  double dx = x - fx, dy = y - fy;
  int ix = LatticeIndex(fx), iy = LatticeIndex(fy);
  double u = Fade(dx), v = Fade(dy);
  double n00 = Gradient(Hash(ix, iy), dx, dy);
  double n10 = Gradient(Hash(ix + 1, iy), dx - 1, dy);
  double n01 = Gradient(Hash(ix, iy + 1), dx, dy - 1);
  double n11 = Gradient(Hash(ix + 1, iy + 1), dx - 1, dy - 1);
  double n = LerpD(LerpD(n00, n10, u), LerpD(n01, n11, u), v);
  return Clamp01(static_cast<float>((n + 1.0) * 0.5));
}

}  // namespace apex
