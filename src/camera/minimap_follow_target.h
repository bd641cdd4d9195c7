// Keeps the minimap camera above the player's vehicle at a fixed height, optionally turning
// with it.
#pragma once

#include "platform/core/component.h"

namespace apex {

class MinimapFollowTarget : public Component {
  APEX_COMPONENT(MinimapFollowTarget)

 public:
  Ref<Transform> target;  ///< the followed vehicle; the object tagged "Player" when empty
  float height = 100;     ///< the camera's world height, metres
  bool followPosition = false;
  bool followRotation = false;

  static void Reflect(TypeBuilder<MinimapFollowTarget>& t);

  void Update() override;
  void LateUpdate() override;
};

}  // namespace apex
