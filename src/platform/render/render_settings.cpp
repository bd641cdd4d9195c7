// Render settings defaults and the fog amount the shaders also compute.
#include "platform/render/render_settings.h"

#include <cmath>

#include "platform/core/mathf.h"

namespace apex {

// Restores the global look to its fixed defaults, and turns a distance into a share of fog by the
// mode in force.
void RenderSettings::Reset() {
  ambientLight = RenderDefaults::ambientLight;
  fog = false;
  fogColor = RenderDefaults::fogColor;
  fogMode = FogMode::ExponentialSquared;
  fogDensity = RenderDefaults::fogDensity;
  fogStartDistance = RenderDefaults::fogStartDistance;
  fogEndDistance = RenderDefaults::fogEndDistance;
  skyTopColor = RenderDefaults::skyTopColor;
  skyHorizonColor = RenderDefaults::skyHorizonColor;
  skyGroundColor = RenderDefaults::skyGroundColor;
  hazeStrength = RenderDefaults::hazeStrength;
  cloudCover = RenderDefaults::cloudCover;
  cloudSpeed = RenderDefaults::cloudSpeed;
  sunSize = RenderDefaults::sunSize;
}

float RenderSettings::FogFactor(float distance) {
  if (!fog) return 0;
  distance = std::max(0.0f, distance);
  switch (fogMode) {
    case FogMode::Linear: {
      float span = fogEndDistance - fogStartDistance;
      // A span of zero or less would divide by zero or turn the ramp round, so the fog becomes a
      // step at the end distance.
      if (span <= 0) return distance >= fogEndDistance ? 1.0f : 0.0f;
      return Mathf::Clamp01((distance - fogStartDistance) / span);
    }
    case FogMode::Exponential:
      return 1.0f - std::exp(-fogDensity * distance);
    case FogMode::ExponentialSquared: {
      // With density 0.01, a distance of 100 gives d = 1 and a share of about 0.63.
      float d = fogDensity * distance;
      return 1.0f - std::exp(-d * d);
    }
  }
  return 0;
}

}  // namespace apex
