// Marks a scene's trackside camera positions (its children) for the replay camera: when the
// scene wakes it hands itself to the scene's CinematicCamera, which the race rig brings, unless
// that camera already has positions of its own.
#pragma once

#include "platform/core/component.h"

namespace apex {

class CinematicPositions : public Component {
  APEX_COMPONENT(CinematicPositions)

 public:
  static void Reflect(TypeBuilder<CinematicPositions>&) {}

  void Awake() override;
};

}  // namespace apex
