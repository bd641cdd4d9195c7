// The one unit a race measures and shows speed-trap speeds in.
#include "race/speed_trap_unit.h"

#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_settings.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {

namespace {

// Reads a racer's speed in the unit held by CarPhysicsSettings, which is shared by all racers.
// FollowVehicle sets that unit from one vehicle, and RacerSpeed then converts into it, so the unit
// should be chosen before speeds are compared or added up.
const VehicleController* OwnController(const SceneObject& racer) {
  // The last controller present wins, as everywhere the race reads a racer's speed.
  const VehicleController* controller = racer.GetComponent<Car_Controller>();
  if (const auto* bike = racer.GetComponent<Motorbike_Controller>()) controller = bike;
  return controller;
}

}  // namespace

void SpeedTrapUnit::FollowVehicle(const SceneObject& vehicle) {
  if (const VehicleController* controller = OwnController(vehicle))
    CarPhysicsSettings::speedUnit = controller->_speedUnit == SpeedUnit::MPH
                                        ? CarPhysicsSpeedUnit::MPH
                                        : CarPhysicsSpeedUnit::KMH;
}

float SpeedTrapUnit::RacerSpeed(const SceneObject& racer) {
  float speed = 0;
  // Dividing by the vehicle's own factor removes its unit before the shared one is applied: with
  // factors 3.6 and 2.24, 90 becomes 25 and then 56.
  if (const VehicleController* controller = OwnController(racer))
    speed = Mathf::Round(controller->currentSpeed / controller->SpeedFactor() *
                         CarPhysicsSettings::SpeedFactor());
  // A CarPhysicsController replaces the value above; with neither kind of controller the speed
  // stays 0.
  if (const auto* package = racer.GetComponent<CarPhysicsController>())
    speed = Mathf::Round(package->speed());
  return speed;
}

}  // namespace apex
