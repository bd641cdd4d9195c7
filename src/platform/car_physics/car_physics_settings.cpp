// Global settings of the car-physics package.
#include "platform/car_physics/car_physics_settings.h"

namespace apex {

const char* CarPhysicsSettings::SpeedUnitName() {
  return speedUnit == CarPhysicsSpeedUnit::MPH ? "MPH" : "KMH";
}

float CarPhysicsSettings::SpeedFactor() {
  return speedUnit == CarPhysicsSpeedUnit::MPH ? 2.237f : 3.6f;
}

}  // namespace apex
