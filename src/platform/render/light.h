// A light source; the renderer lights the scene with the first enabled directional light.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
  APEX_COMPONENT(Light)

 public:
  /// Only directional lights are drawn; point and spot lights are kept for content and tools.
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1;  ///< multiplies colour, 0..8
  LightShadows shadows = LightShadows::Hard;
  float shadowStrength = 1;  ///< 0 (no darkening) .. 1 (full shadow)
  float range = 10;          ///< point and spot lights, world units

  /// The direction the light travels (the transform's forward).
  Vector3 direction() const;
  /// The first enabled directional light in creation order, or null.
  static Light* sun();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  static void Reflect(TypeBuilder<Light>& t) {
    t.Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("range", &Light::range);
  }

 private:
  static std::vector<Ref<Light>>& Registry();
};

}  // namespace apex

APEX_ENUM(apex::LightType, "Directional", "Point", "Spot");
APEX_ENUM(apex::LightShadows, "None", "Hard", "Soft");
