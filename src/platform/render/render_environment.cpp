// Applies a scene's environment settings to the renderer's globals.
#include "platform/render/render_environment.h"

namespace apex {

// Copies an environment's look into the global RenderSettings and remembers its handle, so that
// disabling it resets the globals only while it is still the last one applied.
void RenderEnvironment::Apply() const {
  _applied = handle();
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogMode = fogMode;
  RenderSettings::fogDensity = fogDensity;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::skyTopColor = skyTopColor;
  RenderSettings::skyHorizonColor = skyHorizonColor;
  RenderSettings::skyGroundColor = skyGroundColor;
  RenderSettings::hazeStrength = hazeStrength;
  RenderSettings::cloudCover = cloudCover;
  RenderSettings::cloudSpeed = cloudSpeed;
  RenderSettings::sunSize = sunSize;
}

void RenderEnvironment::OnDisable() {
  // If another environment was applied since, the globals hold its values and must stay.
  if (_applied != handle()) return;
  _applied = {};
  RenderSettings::Reset();
}

}  // namespace apex
