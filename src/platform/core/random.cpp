// The shared xoshiro256** generator behind every random draw of the game.
#include "platform/core/random.h"

#include <algorithm>

namespace apex {

namespace {

constexpr uint64_t kDefaultSeed = 0x41504558u;  // fixed so an unseeded run repeats too
constexpr uint32_t kFloatSteps = 1u << 24;      // float draws use 2^24 + 1 evenly spaced values

struct State {
  uint64_t s[4];
};

constexpr uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// splitmix64 spreads any seed, including 0, over the whole state, which must not be all zero.
constexpr State Seeded(uint64_t seed) {
  State st{};
  for (uint64_t& word : st.s) word = SplitMix64(seed);
  return st;
}

constexpr uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constinit State gState = Seeded(kDefaultSeed);

uint64_t Next() {
  uint64_t* s = gState.s;
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

// Uniform integer in [0, bound), bound > 0, by multiply-and-reject: every value equally likely.
uint32_t Below(uint64_t bound) {
  uint64_t threshold = (uint64_t{1} << 32) % bound;  // low parts below this would bias the result
  while (true) {
    uint64_t product = (Next() >> 32) * bound;
    if ((product & 0xFFFFFFFFu) >= threshold) return static_cast<uint32_t>(product >> 32);
  }
}

}  // namespace

void Random::InitState(uint64_t seed) { gState = Seeded(seed); }

Random::State Random::GetState() { return {gState.s[0], gState.s[1], gState.s[2], gState.s[3]}; }

bool Random::SetState(const State& state) {
  if ((state[0] | state[1] | state[2] | state[3]) == 0) return false;
  for (size_t k = 0; k < 4; ++k) gState.s[k] = state[k];
  return true;
}

float Random::Range(float minInclusive, float maxInclusive) {
  return MapFloat(Below(uint64_t{kFloatSteps} + 1), minInclusive, maxInclusive);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(static_cast<int64_t>(minInclusive) + Below(span));
}

float Random::value() { return Range(0.0f, 1.0f); }

uint64_t Random::NextU64() { return Next(); }

float Random::MapFloat(uint32_t raw24, float a, float b) {
  if (raw24 >= kFloatSteps) return b;
  if (raw24 == 0) return a;
  double u = static_cast<double>(raw24) / kFloatSteps;
  double v = a + (static_cast<double>(b) - a) * u;
  // Both ends are floats, so keeping v between them in double keeps the float result there too.
  double lo = std::min(a, b), hi = std::max(a, b);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<float>(v);
}

}  // namespace apex
