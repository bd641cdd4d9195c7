// Scene-wide look: ambient light, fog and the sky gradient (set by RenderEnvironment or code).
#pragma once

#include "platform/core/color.h"

namespace apex {

enum class FogMode { Linear, Exponential, ExponentialSquared };

/// The look of a scene that sets none: a clear day. Fixed values, so a scene's environment that
/// leaves a field out gets the same value whichever scene was shown before it.
struct RenderDefaults {
  static constexpr Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  static constexpr Color fogColor{0.62f, 0.68f, 0.75f, 1};
  static constexpr float fogDensity = 0.01f;
  static constexpr float fogStartDistance = 0;
  static constexpr float fogEndDistance = 300;
  static constexpr Color skyTopColor{0.25f, 0.45f, 0.80f, 1};
  static constexpr Color skyHorizonColor{0.70f, 0.80f, 0.90f, 1};
  static constexpr Color skyGroundColor{0.35f, 0.33f, 0.30f, 1};
  static constexpr float hazeStrength = 0.6f;
  static constexpr float cloudCover = 0.35f;
  static constexpr float cloudSpeed = 3;
  static constexpr float sunSize = 1;
};

struct RenderSettings {
  static inline Color ambientLight = RenderDefaults::ambientLight;
  static inline bool fog = false;
  static inline Color fogColor = RenderDefaults::fogColor;
  static inline FogMode fogMode = FogMode::ExponentialSquared;
  /// Exponential modes: density per world unit, 0..1.
  static inline float fogDensity = RenderDefaults::fogDensity;
  /// Linear mode: distances where fog starts and where it is complete, world units.
  static inline float fogStartDistance = RenderDefaults::fogStartDistance;
  static inline float fogEndDistance = RenderDefaults::fogEndDistance;
  /// Sky gradient drawn behind cameras that clear to the sky.
  static inline Color skyTopColor = RenderDefaults::skyTopColor;
  static inline Color skyHorizonColor = RenderDefaults::skyHorizonColor;
  static inline Color skyGroundColor = RenderDefaults::skyGroundColor;
  /// How strongly the horizon fades into the fog colour, 0..1.
  static inline float hazeStrength = RenderDefaults::hazeStrength;
  /// Share of the sky covered by clouds, 0 (none) .. 1 (overcast).
  static inline float cloudCover = RenderDefaults::cloudCover;
  /// Cloud drift, sky widths per hour of game time.
  static inline float cloudSpeed = RenderDefaults::cloudSpeed;
  /// Apparent size of the sun's disc, 1 = natural.
  static inline float sunSize = RenderDefaults::sunSize;

  /// Back to the defaults (tests, scene changes).
  static void Reset();
  /// How much of the fog colour a point at `distance` takes, 0..1.
  static float FogFactor(float distance);
};

}  // namespace apex
