// The hand-over of a scene's camera positions to the cinematic camera.
#include "camera/cinematic_positions.h"

#include "camera/cinematic_camera.h"

namespace apex {

void CinematicPositions::Awake() {
  // Cameras collect their positions when they start, after every object has woken.
  CinematicCamera* camera = Object::FindObjectOfType<CinematicCamera>(true);
  if (camera && !camera->CameraPositionsParent) camera->CameraPositionsParent = transform();
}

}  // namespace apex
