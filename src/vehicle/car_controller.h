// Car controller as the race drives it; the full component comes with the vehicle subsystem.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// The car controller as the race flow uses it: the vehicle input interface (with the handbrake)
/// that every driver writes, the `controllable` switch and the display speed.
class Car_Controller : public Component {
 public:
  ~Car_Controller() override = 0;

  /// State: speed in the vehicle's display unit, a whole number, never negative.
  float currentSpeed = 0;
  /// Input interface: the controller drives only while this is set (the race sets it at the start).
  bool controllable = false;
  /// Input interface: nitro requested.
  bool usingNitro = false;
  /// Input interface: throttle, 0..1.
  float motorInput = 0;
  /// Input interface: brake / reverse, 0..1.
  float brakeInput = 0;
  /// Input interface: steering, -1 (left) .. 1 (right).
  float steerInput = 0;
  /// Input interface: handbrake, 0..1.
  float handbrakeInput = 0;
};

inline Car_Controller::~Car_Controller() = default;

}  // namespace apex
