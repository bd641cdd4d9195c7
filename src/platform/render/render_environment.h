// Scene content for RenderSettings: applies its ambient, fog and sky values when enabled.
#pragma once

#include "platform/core/component.h"
#include "platform/render/render_settings.h"

namespace apex {

class RenderEnvironment : public Component {
  APEX_COMPONENT(RenderEnvironment)

 public:
  Color ambientLight = RenderSettings::ambientLight;
  bool fog = false;
  Color fogColor = RenderSettings::fogColor;
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  Color skyTopColor = RenderSettings::skyTopColor;
  Color skyHorizonColor = RenderSettings::skyHorizonColor;
  Color skyGroundColor = RenderSettings::skyGroundColor;
  float hazeStrength = 0.6f;  ///< 0..1
  float cloudCover = 0.35f;   ///< 0..1
  float cloudSpeed = 3;
  float sunSize = 1;

  /// Copies the fields into RenderSettings (also done on enable).
  void Apply() const;
  void OnEnable() override { Apply(); }

  static void Reflect(TypeBuilder<RenderEnvironment>& t) {
    t.Field("ambientLight", &RenderEnvironment::ambientLight)
        .Field("fog", &RenderEnvironment::fog)
        .Field("fogColor", &RenderEnvironment::fogColor)
        .Field("fogMode", &RenderEnvironment::fogMode)
        .Field("fogDensity", &RenderEnvironment::fogDensity)
        .Field("fogStartDistance", &RenderEnvironment::fogStartDistance)
        .Field("fogEndDistance", &RenderEnvironment::fogEndDistance)
        .Field("skyTopColor", &RenderEnvironment::skyTopColor)
        .Field("skyHorizonColor", &RenderEnvironment::skyHorizonColor)
        .Field("skyGroundColor", &RenderEnvironment::skyGroundColor)
        .Field("hazeStrength", &RenderEnvironment::hazeStrength)
        .Field("cloudCover", &RenderEnvironment::cloudCover)
        .Field("cloudSpeed", &RenderEnvironment::cloudSpeed)
        .Field("sunSize", &RenderEnvironment::sunSize);
  }
};

}  // namespace apex

APEX_ENUM(apex::FogMode, "Linear", "Exponential", "ExponentialSquared");
