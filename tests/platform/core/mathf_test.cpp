// Scalar helpers: clamped interpolation, wrapping, angles, half-to-even rounding, damping, noise.
#include "platform/core/mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace apex {
namespace {

// Checks the scalar helpers, mostly against tables of worked cases, with loops over many samples
// for damping and noise. The tests share no state; the one value carried from call to call is the
// velocity, which SmoothDamp updates in the caller's variable. EXPECT_EQ is used where a result
// must be exact, and the float or tolerance forms where rounding may differ slightly.
TEST(Mathf, Interpolation) {
  struct Case {
    // The same t serves as a fraction for Lerp and as a value for InverseLerp. With {0, 10, 2},
    // Lerp clamps 2 to 1 and gives 10, while InverseLerp gives 2 / 10 = 0.2.
    float a, b, t, lerp, inverse;  // inverse = InverseLerp(a, b, t)
  };
  // Where a equals b the inverse is 0 whatever t is, as there is no length to divide by. A falling
  // range works too: (0.25 - 10) / (0 - 10) = 0.975.
  const Case cases[] = {
      {0, 10, 0.5f, 5, 0.05f}, {0, 10, -1, 0, 0},
      {0, 10, 2, 10, 0.2f},    {10, 0, 0.25f, 7.5f, 0.975f},
      {-4, 4, 1, 4, 0.625f},   {3, 3, 0.5f, 3, 0},
      {3, 3, 3, 3, 0},         {3, 3, 100, 3, 0},
      {0, 10, 20, 10, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(c.a, c.b, c.t), c.lerp) << c.a << " " << c.b << " " << c.t;
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(c.a, c.b, c.t), c.inverse)
        << c.a << " " << c.b << " " << c.t;
  }
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(0, 10, -5), 0);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
  EXPECT_FLOAT_EQ(Mathf::Clamp01(-0.5f), 0);
}

TEST(Mathf, MoveTowardsNeverOvershoots) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  const Case cases[] = {
      {0, 10, 3, 3},  {0, 10, 30, 10}, {10, 0, 4, 6},
      {10, 0, 10, 0}, {5, 5, 1, 5},    {-1, -2, 0.5f, -1.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected) << c.current;
  // Across the 0/360 seam by the shorter way, landing exactly on the target.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 20, 10), 360);
  // The way from 350 to 20 is 30 degrees, so a step of 90 covers it and returns the target as
  // given, 20 and not 380. The shorter step above returns 360, not wrapped to 0.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 20, 90), 20);
}

TEST(Mathf, WrappingAndAngles) {
  struct Case {
    float t, length, repeat, pingPong;
  };
  // For length 3, -1 repeats to 2 and ping-pongs to 1. In the case of -1e-9 and 360, adding the
  // length rounds to 360 itself, which is outside the range, so 0 is expected. A length of zero or
  // less gives 0.
  const Case cases[] = {
      {0, 3, 0, 0},  {2.5f, 3, 2.5f, 2.5f}, {3, 3, 0, 3},          {4, 3, 1, 2},
      {-1, 3, 2, 1}, {-3, 3, 0, 3},         {7.5f, 2.5f, 0, 2.5f}, {-1e-9f, 360, 0, 1e-9f},
      {5, 0, 0, 0},  {5, -2, 0, 0},
  };
  for (const Case& c : cases) {
    float r = Mathf::Repeat(c.t, c.length);
    EXPECT_FLOAT_EQ(r, c.repeat) << c.t << " " << c.length;
    // A length of zero or less has no room for a result below it, so the strict bound is skipped
    // there.
    if (c.length > 0) {
      EXPECT_LT(r, c.length);
    }
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-6f) << c.t << " " << c.length;
  }
  struct AngleCase {
    float current, target, delta;
  };
  // Half a turn is reported as +180 from either side: 180, -180 and 540 all give 180.
  const AngleCase angles[] = {
      {0, 90, 90},   {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180},
      {720, 30, 30}, {0, 540, 180}, {-90, 90, 180}, {45, 45, 0},
  };
  for (const AngleCase& c : angles) {
    float d = Mathf::DeltaAngle(c.current, c.target);
    EXPECT_FLOAT_EQ(d, c.delta) << c.current << " -> " << c.target;
    EXPECT_GE(d, -180);
    EXPECT_LE(d, 180);
  }
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
  // The way from 10 to 350 is -20 degrees, so halfway is 0, and a t of 2 clamped to 1 gives -10
  // and not 350.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 0.5f), 0);
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 2), -10);
}

TEST(Mathf, RoundsHalfToEven) {
  struct Case {
    float v, rounded;
  };
  // Ties go to the even neighbour. 0.49999997 and 8388609 catch rounding done by adding 0.5 and
  // taking the floor: in float those sums round up to 1 and 8388610.
  const Case cases[] = {
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {3.5f, 4},
      {-0.5f, 0},
      {-1.5f, -2},
      {-2.5f, -2},
      {2.4999998f, 2},
      {2.5000002f, 3},
      {0.49999997f, 0},
      {-3.7f, -4},
      {1e9f, 1e9f},
      {8388609.0f, 8388609.0f},
      {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::Round(c.v), c.rounded) << c.v;
    EXPECT_EQ(Mathf::RoundToInt(c.v), static_cast<int>(c.rounded)) << c.v;
  }
  EXPECT_TRUE(std::isnan(Mathf::Round(NAN)));
  // Conversions saturate instead of overflowing.
  EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
  EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
  // NaN has no nearest end of the int range, so it becomes 0.
  EXPECT_EQ(Mathf::CeilToInt(NAN), 0);
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::CeilToInt(1.01f), 2);
}

TEST(Mathf, SignAndApproximately) {
  EXPECT_EQ(Mathf::Sign(0), 1);
  // Both zeros count as positive, so Sign never returns 0 for them.
  EXPECT_EQ(Mathf::Sign(-0.0f), 1);
  EXPECT_EQ(Mathf::Sign(-3), -1);
  EXPECT_EQ(Mathf::Sign(2), 1);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  // The tolerance grows with the values: 0.5 apart is equal at a million, but 0.0001 apart is not
  // equal at 1. Near zero a tiny absolute tolerance is left, which 1e-40 passes and 1e-30 does
  // not.
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
  EXPECT_TRUE(Mathf::Approximately(0, 1e-40f));
  EXPECT_FALSE(Mathf::Approximately(0, 1e-30f));
}

TEST(Mathf, SmoothDampSettlesWithoutOvershoot) {
  for (float start : {0.0f, 20.0f}) {
    float value = start, velocity = 0;
    const float target = 10;
    // 300 steps of 0.02 s are 6 s, twenty times the smoothing time of 0.3 s, which is ample for
    // settling to within 0.001.
    for (int i = 0; i < 300; ++i) {
      float next = Mathf::SmoothDamp(value, target, velocity, 0.3f, Mathf::Infinity, 0.02f);
      // Monotonic towards the target and never past it.
      if (start < target) {
        EXPECT_GE(next, value);
        EXPECT_LE(next, target);
      } else {
        EXPECT_LE(next, value);
        EXPECT_GE(next, target);
      }
      value = next;
    }
    EXPECT_NEAR(value, target, 1e-3f);
  }
  // Speed cap: after one step of 0.1 s at most 2 units/s * 0.1 s could have been covered.
  float velocity = 0;
  // With so short a smoothing time the value would rush towards 100, so the speed cap is what
  // holds it back.
  float capped = Mathf::SmoothDamp(0, 100, velocity, 0.01f, 2, 0.1f);
  EXPECT_LE(capped, 0.2f + 1e-5f);
  // No time passing moves nothing and produces no NaN.
  velocity = 3;
  EXPECT_EQ(Mathf::SmoothDamp(5, 10, velocity, 0.3f, Mathf::Infinity, 0), 5);
  // The velocity is kept, so the motion goes on as before once time passes again.
  EXPECT_EQ(velocity, 3);
}

TEST(Mathf, PerlinNoise) {
  // Each starts at the opposite end of the range, so the samples are bound to pull them apart.
  float minSeen = 1, maxSeen = 0;
  for (int i = -200; i <= 200; ++i) {
    for (int j = -200; j <= 200; ++j) {
      // Uneven steps land mostly between whole coordinates, where the noise varies; at whole ones
      // it is 0.5, as checked below.
      float x = i * 0.137f, y = j * 0.091f + 1000;
      float n = Mathf::PerlinNoise(x, y);
      ASSERT_GE(n, 0) << x << "," << y;
      ASSERT_LE(n, 1) << x << "," << y;
      ASSERT_EQ(n, Mathf::PerlinNoise(x, y));  // no hidden state between calls
      minSeen = std::fmin(minSeen, n);
      maxSeen = std::fmax(maxSeen, n);
    }
  }
  // The field actually varies over most of its range.
  EXPECT_LT(minSeen, 0.25f);
  EXPECT_GT(maxSeen, 0.75f);
  for (float x : {0.0f, 1.0f, -7.0f, 123.0f, 100000.0f})
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(x, 3.0f), 0.5f) << x;
  // Continuous: a tiny step changes the value only a little.
  EXPECT_NEAR(Mathf::PerlinNoise(3.3f, 4.7f), Mathf::PerlinNoise(3.3001f, 4.7f), 1e-3f);
  // Far-off and non-finite coordinates stay in range.
  for (float x : {1e9f, -1e9f, 3e38f, Mathf::Infinity, NAN}) {
    float n = Mathf::PerlinNoise(x, 0.5f);
    EXPECT_GE(n, 0) << x;
    EXPECT_LE(n, 1) << x;
  }
}

}  // namespace
}  // namespace apex
