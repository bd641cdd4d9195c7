// Registers the car-physics package's component types for content files.
#include "platform/car_physics/car_physics_types.h"

#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_light.h"

namespace apex {

void RegisterCarPhysicsTypes() {
  TypeRegistry::Register<CarPhysicsController>();
  TypeRegistry::Register<CarPhysicsLight>();
}

}  // namespace apex
