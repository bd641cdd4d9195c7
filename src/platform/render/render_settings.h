// Scene-wide look: ambient light, fog and the sky gradient (set by RenderEnvironment or code).
#pragma once

#include "platform/core/color.h"

namespace apex {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  static inline Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  static inline bool fog = false;
  static inline Color fogColor{0.62f, 0.68f, 0.75f, 1};
  static inline FogMode fogMode = FogMode::ExponentialSquared;
  /// Exponential modes: density per world unit, 0..1.
  static inline float fogDensity = 0.01f;
  /// Linear mode: distances where fog starts and where it is complete, world units.
  static inline float fogStartDistance = 0;
  static inline float fogEndDistance = 300;
  /// Sky gradient drawn behind cameras that clear to the sky.
  static inline Color skyTopColor{0.25f, 0.45f, 0.80f, 1};
  static inline Color skyHorizonColor{0.70f, 0.80f, 0.90f, 1};
  static inline Color skyGroundColor{0.35f, 0.33f, 0.30f, 1};
  /// How strongly the horizon fades into the fog colour, 0..1.
  static inline float hazeStrength = 0.6f;
  /// Share of the sky covered by clouds, 0 (none) .. 1 (overcast).
  static inline float cloudCover = 0.35f;
  /// Cloud drift, sky widths per hour of game time.
  static inline float cloudSpeed = 3;
  /// Apparent size of the sun's disc, 1 = natural.
  static inline float sunSize = 1;

  /// Back to the values above (tests, scene changes).
  static void Reset();
  /// How much of the fog colour a point at `distance` takes, 0..1.
  static float FogFactor(float distance);
};

}  // namespace apex
