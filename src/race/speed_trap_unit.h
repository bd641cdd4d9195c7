// The one unit a race measures and shows speed-trap speeds in.
#pragma once

namespace apex {

class SceneObject;

/// Speed traps compare every racer in one unit, whatever unit each vehicle's own read-out uses:
/// the car-physics package's global unit, whose name the race's texts print. The race sets that
/// unit from the player's vehicle when it spawns, so the traps read in the unit of the player's
/// own speedometer.
class SpeedTrapUnit {
 public:
  /// Sets the package's unit to `vehicle`'s display unit (KPH reads as KMH); a vehicle without
  /// a motorbike or car controller leaves it as it is.
  static void FollowVehicle(const SceneObject& vehicle);
  /// `racer`'s speed in the package's unit, a whole number (halves to even): the last of the car
  /// controller, the motorbike controller and the package's controller present on it, as the
  /// speed traps have always read it; 0 without any.
  static float RacerSpeed(const SceneObject& racer);
};

}  // namespace apex
