// Registers the vehicle component types for content files.
#include "vehicle/vehicle_types.h"

#include "vehicle/car_components.h"
#include "vehicle/car_controller.h"
#include "vehicle/ik_bone_viewer.h"
#include "vehicle/ik_racer.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"
#include "vehicle/vehicle_dials.h"
#include "vehicle/vehicle_model.h"
#include "vehicle/wheels.h"

namespace apex {

// Each call instantiates the registry template for one component class, which is why the header of
// every class listed here is included above. A new vehicle component needs both its include and
// its own line here before content files can use it.
void RegisterVehicleTypes() {
  TypeRegistry::Register<Motorbike_Controller>();
  TypeRegistry::Register<Car_Controller>();
  TypeRegistry::Register<Wheels>();
  TypeRegistry::Register<SurfaceManager>();
  TypeRegistry::Register<Skidmark>();
  TypeRegistry::Register<IKRacer>();
  TypeRegistry::Register<IKBoneViewer>();
  TypeRegistry::Register<CarComponents>();
  TypeRegistry::Register<VehicleModel>();
  TypeRegistry::Register<VehicleDials>();
}

}  // namespace apex
