// The game's one seedable random generator; a seeded headless race repeats bit for bit.
#pragma once

#include <array>
#include <cstdint>

namespace apex {

class Random {
 public:
  /// Reseeds the shared generator; the same seed gives the same sequence of draws. Before the
  /// first call the generator runs from a fixed default seed.
  static void InitState(uint64_t seed);
  /// The generator's whole state, to carry a run on from the same point later (a replay restores
  /// it where the recorded race started). A state that is all zero is refused by SetState.
  using State = std::array<uint64_t, 4>;
  static State GetState();
  /// Continues from a state GetState returned; returns false (and changes nothing) for all zero.
  static bool SetState(const State& state);
  /// Uniform float in [minInclusive, maxInclusive] (both ends can be returned).
  static float Range(float minInclusive, float maxInclusive);
  /// Uniform integer in [minInclusive, maxExclusive); returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  /// Uniform float in [0, 1].
  static float value();
  /// Next raw 64-bit output of the shared generator.
  static uint64_t NextU64();
  /// Maps a step k in 0..2^24 onto a + (b - a) * k / 2^24: 0 gives exactly a, 2^24 (or more)
  /// exactly b. Range(float, float) draws k uniformly from those 2^24 + 1 steps.
  static float MapFloat(uint32_t raw24, float a, float b);
};

}  // namespace apex
