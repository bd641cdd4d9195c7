// One recorded physics tick of a motorbike's leaning chassis.
#pragma once

#include "platform/core/quaternion.h"

namespace apex {

/// The chassis's rotation relative to its parent at one physics tick.
struct MotorbikeChassisState {
  Quaternion chassisRot;

  MotorbikeChassisState() = default;
  explicit MotorbikeChassisState(const Quaternion& rotation) : chassisRot(rotation) {}
};

}  // namespace apex
