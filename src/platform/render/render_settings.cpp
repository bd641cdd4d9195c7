// Render settings defaults and the fog amount the shaders also compute.
#include "platform/render/render_settings.h"

#include <cmath>

#include "platform/core/mathf.h"

namespace apex {

void RenderSettings::Reset() {
  ambientLight = {0.35f, 0.37f, 0.42f, 1};
  fog = false;
  fogColor = {0.62f, 0.68f, 0.75f, 1};
  fogMode = FogMode::ExponentialSquared;
  fogDensity = 0.01f;
  fogStartDistance = 0;
  fogEndDistance = 300;
  skyTopColor = {0.25f, 0.45f, 0.80f, 1};
  skyHorizonColor = {0.70f, 0.80f, 0.90f, 1};
  skyGroundColor = {0.35f, 0.33f, 0.30f, 1};
  hazeStrength = 0.6f;
  cloudCover = 0.35f;
  cloudSpeed = 3;
  sunSize = 1;
}

float RenderSettings::FogFactor(float distance) {
  if (!fog) return 0;
  distance = std::max(0.0f, distance);
  switch (fogMode) {
    case FogMode::Linear: {
      float span = fogEndDistance - fogStartDistance;
      if (span <= 0) return distance >= fogEndDistance ? 1.0f : 0.0f;
      return Mathf::Clamp01((distance - fogStartDistance) / span);
    }
    case FogMode::Exponential:
      return 1.0f - std::exp(-fogDensity * distance);
    case FogMode::ExponentialSquared: {
      float d = fogDensity * distance;
      return 1.0f - std::exp(-d * d);
    }
  }
  return 0;
}

}  // namespace apex
