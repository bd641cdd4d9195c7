// Registers the camera component types for content files.
#include "camera/camera_types.h"

#include "camera/camera_manager.h"
#include "camera/child_camera_position.h"
#include "camera/player_camera.h"

namespace apex {

void RegisterCameraTypes() {
  TypeRegistry::Register<CameraManager>();
  TypeRegistry::Register<PlayerCamera>();
  TypeRegistry::Register<ChildCameraPosition>();
}

}  // namespace apex
