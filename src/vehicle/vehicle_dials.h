// A vehicle's speed and rev needles turned to its speed and engine revs. Its model adds it only
// when frames are drawn, so a headless race neither has it nor spends a moment on it.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "vehicle/vehicle_controller.h"

namespace apex {

class VehicleDials : public Component {
  APEX_COMPONENT(VehicleDials)

 public:
  Ref<VehicleController> controller;
  /// The needles, each turning round its own z across the dial its model drew (optional).
  Ref<Transform> speedNeedle, rpmNeedle;
  float followRate = 10;  ///< how fast the needles catch up with the readings, per second

  static void Reflect(TypeBuilder<VehicleDials>& t);

  void Start() override;
  void LateUpdate() override;

  /// Share of the speed dial's sweep: the speed against the configured top speed, 0..1.
  static float SpeedShare(float speed, float topSpeed);
  /// Share of the rev dial's sweep: idle at rest, full at the top of the gear, 0..1.
  static float RevShare(float speed, const std::vector<float>& gearSpeeds, int gear);
  /// The needle angle round z for a share of the dial.
  static float NeedleAngle(float share);

 private:
  Vector3 _speedEulers, _rpmEulers;  ///< the needles' own x and y turns, kept
  float _speedShown = 0, _revsShown = 0;
};

}  // namespace apex
