// Motorbike controller as the race drives it; the full component comes with the vehicle subsystem.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// The motorbike controller as the race flow uses it: the vehicle input interface that every
/// driver writes, the `controllable` switch the race holds vehicles with, and the display speed.
class Motorbike_Controller : public Component {
 public:
  ~Motorbike_Controller() override = 0;

  /// State: speed in the vehicle's display unit, a whole number, never negative.
  float currentSpeed = 0;
  /// Input interface: the controller rides only while this is set (the race sets it at the start).
  bool controllable = false;
  /// Input interface: nitro requested.
  bool usingNitro = false;
  /// Input interface: throttle, 0..1.
  float motorInput = 0;
  /// Input interface: brake / reverse, 0..1.
  float brakeInput = 0;
  /// Input interface: steering, -1 (left) .. 1 (right).
  float steerInput = 0;
};

inline Motorbike_Controller::~Motorbike_Controller() = default;

}  // namespace apex
