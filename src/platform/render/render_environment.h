// Scene content for RenderSettings: applies its ambient, fog and sky values when enabled.
#pragma once

#include "platform/core/component.h"
#include "platform/render/render_settings.h"

namespace apex {

class RenderEnvironment : public Component {
  APEX_COMPONENT(RenderEnvironment)

 public:
  // Fields left out of the scene file take the fixed defaults, never the look in force (that
  // may be the previous scene's).
  Color ambientLight = RenderDefaults::ambientLight;
  bool fog = false;
  Color fogColor = RenderDefaults::fogColor;
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = RenderDefaults::fogDensity;
  float fogStartDistance = RenderDefaults::fogStartDistance;
  float fogEndDistance = RenderDefaults::fogEndDistance;
  Color skyTopColor = RenderDefaults::skyTopColor;
  Color skyHorizonColor = RenderDefaults::skyHorizonColor;
  Color skyGroundColor = RenderDefaults::skyGroundColor;
  float hazeStrength = RenderDefaults::hazeStrength;  ///< 0..1
  float cloudCover = RenderDefaults::cloudCover;      ///< 0..1
  float cloudSpeed = RenderDefaults::cloudSpeed;
  float sunSize = RenderDefaults::sunSize;

  /// Copies the fields into RenderSettings (also done on enable).
  void Apply() const;
  void OnEnable() override { Apply(); }
  /// Puts RenderSettings back to their defaults when these were the last applied, so a scene
  /// without an environment (a track after the menu) looks as it does when loaded first.
  void OnDisable() override;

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

 private:
  /// The environment whose values RenderSettings hold.
  static inline ObjectHandle _applied;
};

}  // namespace apex

APEX_ENUM(apex::FogMode, "Linear", "Exponential", "ExponentialSquared");
