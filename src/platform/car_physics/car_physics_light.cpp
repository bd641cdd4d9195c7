// Lamps of a car-physics package car.
#include "platform/car_physics/car_physics_light.h"

#include "platform/car_physics/car_physics_controller.h"
#include "platform/render/mesh_renderer.h"

namespace apex {

void CarPhysicsLight::Reflect(TypeBuilder<CarPhysicsLight>& t) {
  t.Field("lightType", &CarPhysicsLight::lightType)
      .Field("controller", &CarPhysicsLight::controller);
}

void CarPhysicsLight::Start() {
  // A controller set beforehand wins, and the search up the parents runs only when the field is
  // empty.
  if (!controller) controller = GetComponentInParent<CarPhysicsController>();
}

void CarPhysicsLight::LateUpdate() {
  // Without a controller the brake and reverse lamps stay dark, while a head lamp still lights.
  CarPhysicsController* car = controller.get();
  bool on = false;
  switch (lightType) {
    case LightType::Brake:
      on = car && car->isBraking();
      break;
    case LightType::Reverse:
      on = car && car->isReversing();
      break;
    case LightType::Head:
      on = true;
      break;
  }
  Apply(on);
}

void CarPhysicsLight::Apply(bool on) {
  // `_on` starts false, so without `_applied` a brake lamp that begins unlit would return here and
  // its renderers would never be switched off.
  if (_applied && on == _on) return;
  _on = on;
  _applied = true;
  gameObject()->ForEachInHierarchy(true, [on](SceneObject& object) {
    for (Component* c : object.components())
      if (auto* renderer = dynamic_cast<MeshRenderer*>(c)) renderer->SetEnabled(on);
    return true;
  });
}

}  // namespace apex
