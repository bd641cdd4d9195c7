// Pure arithmetic of the vehicle controllers.
#include "vehicle/vehicle_math.h"

#include <cmath>

#include "platform/core/mathf.h"

namespace apex {

float VehicleMath::SpeedFactor(SpeedUnit unit) { return unit == SpeedUnit::KPH ? 3.6f : 2.237f; }

const char* VehicleMath::SpeedUnitName(SpeedUnit unit) {
  return unit == SpeedUnit::KPH ? "KPH" : "MPH";
}

float VehicleMath::DisplaySpeed(float worldSpeed, SpeedUnit unit) {
  // Taking the magnitude last also turns a rounded -0 into 0. At 10 world units per second in MPH,
  // 22.37 becomes 22.
  return std::fabs(Mathf::Round(worldSpeed * SpeedFactor(unit)));
}

void VehicleMath::BuildGearSpeeds(std::vector<float>& gearSpeeds, int numberOfGears,
                                  float topSpeed) {
  gearSpeeds.clear();
  if (numberOfGears <= 0) return;
  gearSpeeds.resize(static_cast<size_t>(numberOfGears));
  for (int i = 0; i < numberOfGears; ++i)
    gearSpeeds[static_cast<size_t>(i)] =
        topSpeed * static_cast<float>(i) / static_cast<float>(numberOfGears);
  // Replaces the evenly spaced last entry: six gears at top speed 150 give 0, 25, 50, 75, 100, 210
  // rather than ending in 125.
  gearSpeeds.back() = topSpeed + 60;
}

int VehicleMath::ShiftGear(int currentGear, float currentSpeed,
                           const std::vector<float>& gearSpeeds, bool wheelTurnsForward) {
  int count = static_cast<int>(gearSpeeds.size());
  // With an empty or one-entry table this is 1, so neither shift test below reads the table.
  int highest = count > 1 ? count - 1 : 1;
  int gear = Mathf::Clamp(currentGear, 1, highest);
  if (gear < highest && currentSpeed >= gearSpeeds[static_cast<size_t>(gear)] && wheelTurnsForward)
    ++gear;
  // Both shifts out of a pair of gears share one threshold, so >= above and < here must stay
  // complementary: at 25 in the table 0, 25, 50, ..., gear 1 moves to 2 and stays there.
  if (gear > 1 && currentSpeed < gearSpeeds[static_cast<size_t>(gear - 1)]) --gear;
  return gear;
}

float VehicleMath::EnginePitchTarget(float currentSpeed, const std::vector<float>& gearSpeeds,
                                     int currentGear) {
  if (currentGear < 0 || currentGear >= static_cast<int>(gearSpeeds.size())) return 1;
  float divisor = gearSpeeds[static_cast<size_t>(currentGear)];
  if (divisor == 0 || !std::isfinite(divisor)) return 1;
  // Gear 1 ending at 25 gives 1.8 at speed 20.
  float target = currentSpeed / divisor + 1;
  return std::isfinite(target) ? target : 1;
}

float VehicleMath::SteerLock(float maxSteerAngle, float currentSpeed, float fullShrinkSpeed) {
  float t = fullShrinkSpeed > 0 ? Mathf::Clamp01(currentSpeed / fullShrinkSpeed)
                                : (currentSpeed > 0 ? 1.0f : 0.0f);
  // With lock 30 and span 450, speed 150 gives t = 1/3 and a lock of 25 degrees.
  return maxSteerAngle + (maxSteerAngle * 0.5f - maxSteerAngle) * t;
}

bool VehicleMath::SteerHelperTurn(float currentRotation, float heading, float strength,
                                  float& turnDegrees) {
  turnDegrees = 0;
  // The negated comparison also rejects a NaN heading. A move from 90 to 94 at strength 0.5 passes
  // and turns by 2.
  if (!(std::fabs(currentRotation - heading) < 10)) return false;
  turnDegrees = (heading - currentRotation) * strength;
  return true;
}

float VehicleMath::CrashVolume(float currentSpeed) {
  return Mathf::Clamp01((currentSpeed - 5) / (100 - 5));
}

}  // namespace apex
