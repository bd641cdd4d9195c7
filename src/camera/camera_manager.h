// Camera switch as the race calls it; the full component comes with the cameras.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Chooses which of the scene's cameras draws.
class CameraManager : public Component {
 public:
  /// The camera manager of the running scene; null when the scene has none.
  static inline Ref<CameraManager> instance;

  virtual void ActivateStartingGridCamera() = 0;
  virtual void ActivatePlayerCamera() = 0;
  virtual void ActivateCinematicCamera() = 0;
};

}  // namespace apex
