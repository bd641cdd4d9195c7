// A lamp of a car-physics package car: brake, reverse or head light, lit from its controller.
#pragma once

#include "platform/core/component.h"

namespace apex {

class CarPhysicsController;

/// Lights the MeshRenderers of its own object and its children while its role's condition holds
/// (brake: the car brakes or is held; reverse: it reverses; head: always).
class CarPhysicsLight : public Component {
  APEX_COMPONENT(CarPhysicsLight)

 public:
  enum class LightType { Brake = 0, Reverse = 1, Head = 2 };

  LightType lightType = LightType::Brake;
  /// The car; found in the parents when not set.
  Ref<CarPhysicsController> controller;

  static void Reflect(TypeBuilder<CarPhysicsLight>& t);

  bool isOn() const { return _on; }

  void Start() override;
  void LateUpdate() override;

 private:
  void Apply(bool on);
  bool _on = false;
  bool _applied = false;
};

}  // namespace apex

APEX_ENUM(apex::CarPhysicsLight::LightType, "Brake", "Reverse", "Head");
