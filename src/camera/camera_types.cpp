// Registers the camera component types for content files.
#include "camera/camera_types.h"

#include "camera/camera_manager.h"
#include "camera/child_camera_position.h"
#include "camera/cinematic_camera.h"
#include "camera/cinematic_positions.h"
#include "camera/minimap_follow_target.h"
#include "camera/orbit_around_camera.h"
#include "camera/player_camera.h"
#include "camera/reflection.h"

namespace apex {

// Makes one Register call per component type and keeps no state of its own. A further camera
// component that content files are to name needs its own call here and its header among the
// includes above.
void RegisterCameraTypes() {
  TypeRegistry::Register<CameraManager>();
  TypeRegistry::Register<PlayerCamera>();
  TypeRegistry::Register<ChildCameraPosition>();
  TypeRegistry::Register<CinematicCamera>();
  TypeRegistry::Register<CinematicPositions>();
  TypeRegistry::Register<OrbitAroundCamera>();
  TypeRegistry::Register<MinimapFollowTarget>();
  TypeRegistry::Register<Reflection>();
}

}  // namespace apex
