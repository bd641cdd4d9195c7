// The replay camera: like a trackside television camera it stands at whichever of a set of
// fixed positions is nearest to the player's vehicle, looks at it and zooms with distance.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace apex {

class CinematicCamera : public Component {
  APEX_COMPONENT(CinematicCamera)

 public:
  Ref<Transform> target;  ///< the followed vehicle; the object tagged "Player" when empty
  /// Parent whose children mark the camera positions.
  Ref<Transform> CameraPositionsParent;
  /// The positions, collected from CameraPositionsParent when the component starts.
  std::vector<Ref<Transform>> cameraPositions;

  static void Reflect(TypeBuilder<CinematicCamera>& t);

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  /// The position nearest to the target (the first listed on a tie); null without target or
  /// positions.
  Transform* GetClosestCameraPosition();

 private:
  Ref<Transform> closestPosition;
};

}  // namespace apex
