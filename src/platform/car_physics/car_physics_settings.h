// Global settings of the car-physics package: the unit its controllers report speeds in.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

/// The package's speed unit; its name ("KMH" or "MPH") is what read-outs print after a speed.
enum class CarPhysicsSpeedUnit { KMH = 0, MPH = 1 };

class CarPhysicsSettings {
 public:
  /// Unit of every package controller's `speed` and `maxSpeed`.
  static inline CarPhysicsSpeedUnit speedUnit = CarPhysicsSpeedUnit::KMH;

  /// "KMH" or "MPH".
  static const char* SpeedUnitName();
  /// World units per second to the package's unit: 3.6 for KMH, 2.237 for MPH.
  static float SpeedFactor();
};

}  // namespace apex

APEX_ENUM(apex::CarPhysicsSpeedUnit, "KMH", "MPH");
