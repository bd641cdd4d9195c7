// Marks a child of a vehicle template as one of the player camera's viewpoints.
#pragma once

#include "camera/camera_mode.h"
#include "platform/core/component.h"

namespace apex {

/// Its transform is the viewpoint. FirstPerson makes it a first-person viewpoint (the player may
/// orbit the view a little); any other mode a fixed one.
class ChildCameraPosition : public Component {
  APEX_COMPONENT(ChildCameraPosition)

 public:
  CameraMode mode = CameraMode::Fixed;

  static void Reflect(TypeBuilder<ChildCameraPosition>& t) {
    t.Field("mode", &ChildCameraPosition::mode);
  }
};

}  // namespace apex
