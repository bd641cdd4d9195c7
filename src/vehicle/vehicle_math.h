// Pure arithmetic of the vehicle controllers: display speed, gear table and shifting, engine
// pitch, steering lock and the steer helper's heading rule.
#pragma once

#include <vector>

#include "vehicle/speed_unit.h"

namespace apex {

struct VehicleMath {
  /// World units per second to display units: 2.237 for MPH, 3.6 for KPH.
  static float SpeedFactor(SpeedUnit unit);
  /// "MPH" or "KPH".
  static const char* SpeedUnitName(SpeedUnit unit);
  /// |speed| × factor rounded to a whole number, halves to even; never negative.
  static float DisplaySpeed(float worldSpeed, SpeedUnit unit);

  /// Entry i = topSpeed × i / numberOfGears, the last entry topSpeed + 60 (display units).
  /// Reuses the vector's storage; empty for numberOfGears <= 0.
  static void BuildGearSpeeds(std::vector<float>& gearSpeeds, int numberOfGears, float topSpeed);
  /// One frame of shifting: at most one step up (only while `wheelTurnsForward`) and then at
  /// most one step down. The gear stays within 1..max(1, size − 1), so the table is never read
  /// past its end and the last entry only bounds the highest gear.
  static int ShiftGear(int currentGear, float currentSpeed, const std::vector<float>& gearSpeeds,
                       bool wheelTurnsForward);
  /// currentSpeed / gearSpeeds[gear] + 1; 1 when that entry is missing, zero or not finite.
  static float EnginePitchTarget(float currentSpeed, const std::vector<float>& gearSpeeds,
                                 int currentGear);

  /// Steering lock in degrees: maxSteerAngle at rest, shrinking linearly towards half of it as
  /// currentSpeed approaches `fullShrinkSpeed` (clamped there). The motorbike passes 3 × top
  /// speed, the car 2 × top speed. A non-positive span counts as reached at any speed above 0.
  static float SteerLock(float maxSteerAngle, float currentSpeed, float fullShrinkSpeed);

  /// Steer helper rule: when the heading (degrees) moved by less than 10° since
  /// `currentRotation`, `turnDegrees` = (heading − currentRotation) × strength and true is
  /// returned; a larger jump (the 359/0 wrap included) gives false and no turn.
  static bool SteerHelperTurn(float currentRotation, float heading, float strength,
                              float& turnDegrees);

  /// Crash sound volume for the vehicle's display speed: (speed − 5) / 95 clamped to 0..1.
  static float CrashVolume(float currentSpeed);
};

}  // namespace apex
