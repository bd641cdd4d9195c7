// The shared generator: repeatable sequences, exclusive integer bounds, inclusive float ends.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

namespace apex {
namespace {

// A mixed run of every kind of draw, so any call that skips or adds a draw shows up.
std::vector<double> Draws(uint64_t seed) {
  // Seeding here makes the result depend on the seed alone, not on draws made earlier.
  Random::InitState(seed);
  std::vector<double> out;
  for (int i = 0; i < 200; ++i) {
    // The argument types pick the overload: floats here, ints in the next line.
    out.push_back(Random::Range(-5.0f, 5.0f));
    out.push_back(Random::Range(0, 1000));
    out.push_back(Random::value());
    // Dropping 11 bits leaves 53, as many as a double holds exactly, so two different draws cannot
    // round to the same number.
    out.push_back(static_cast<double>(Random::NextU64() >> 11));
  }
  return out;
}

TEST(Random, SameSeedSameSequence) {
  EXPECT_EQ(Draws(42), Draws(42));
  EXPECT_EQ(Draws(0), Draws(0));
  EXPECT_NE(Draws(42), Draws(43));
  EXPECT_NE(Draws(0), Draws(1));
}

TEST(Random, IntegerUpperBoundIsExclusive) {
  Random::InitState(7);
  std::array<int, 3> counts{};
  for (int i = 0; i < 3000; ++i) {
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    ++counts[v];
  }
  // About 1000 of the 3000 draws are expected for each value, so 800 leaves room for chance.
  for (int c : counts) EXPECT_GT(c, 800);  // each value turns up, none is starved

  struct Case {
    int min, max, expected;
  };
  // Empty and reversed bounds return min: both {5, 5} and {5, 3} give 5. The other two ranges hold
  // a single value.
  for (auto [min, max, expected] : {Case{5, 5, 5}, Case{5, 3, 5}, Case{-2, -1, -2}, Case{0, 1, 0}})
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(min, max), expected) << min << " " << max;

  for (int i = 0; i < 1000; ++i) {
    // The width of this range, 2^32 - 1, does not fit in an int, so computing max - min in int
    // would overflow.
    int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    int w = Random::Range(-10, 10);
    ASSERT_GE(w, -10);
    ASSERT_LT(w, 10);
  }
}

TEST(Random, IntegerDrawsAreEven) {
  Random::InitState(99);
  std::array<int, 10> counts{};
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) ++counts[Random::Range(0, 10)];
  // Each of the ten values should come up 10000 times, give or take 1000.
  for (int c : counts) EXPECT_NEAR(c, draws / 10, draws / 100);
}

TEST(Random, FloatRangeIncludesBothEnds) {
  struct Case {
    float a, b;
  };
  // MapFloat goes k / 2^24 of the way from a to b, with k from 0 to 2^24 inclusive. The table
  // includes a reversed range and one of zero width.
  const Case cases[] = {{0, 1}, {0.1f, 0.3f}, {-7.3f, 2.9f}, {5, -5}, {1e-3f, 1e6f}, {2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(Random::MapFloat(0, c.a, c.b), c.a) << c.a << " " << c.b;
    // The end must be hit exactly, which a + (b - a) does not promise in float arithmetic.
    EXPECT_EQ(Random::MapFloat(1u << 24, c.a, c.b), c.b) << c.a << " " << c.b;
    float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    for (uint32_t k : {1u, (1u << 23), (1u << 24) - 1}) {
      float v = Random::MapFloat(k, c.a, c.b);
      EXPECT_GE(v, lo) << k;
      EXPECT_LE(v, hi) << k;
    }
  }
  EXPECT_EQ(Random::MapFloat(1u << 23, 0, 1), 0.5f);
  // 2^22 is a quarter of 2^24, so the result is -1 + 2 * 0.25.
  EXPECT_EQ(Random::MapFloat(1u << 22, -1, 1), -0.5f);

  Random::InitState(3);
  double sum = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    float v = Random::Range(0.1f, 0.3f);
    ASSERT_GE(v, 0.1f);
    ASSERT_LE(v, 0.3f);
    float u = Random::value();
    ASSERT_GE(u, 0);
    ASSERT_LE(u, 1);
    sum += u;
  }
  // The mean of 20000 even draws strays by about 0.002, so 0.01 is a wide margin.
  EXPECT_NEAR(sum / draws, 0.5, 0.01);
}

}  // namespace
}  // namespace apex
