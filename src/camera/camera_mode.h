// The player camera's modes.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

/// Chase: the damped camera behind the vehicle; Fixed and FirstPerson: a viewpoint the vehicle
/// template marks with a ChildCameraPosition.
enum class CameraMode { Chase = 0, Fixed = 1, FirstPerson = 2 };

}  // namespace apex

APEX_ENUM(apex::CameraMode, "Chase", "Fixed", "FirstPerson");
