// Chooses which of the scene's cameras draws: the starting grid, the player or the cinematic
// replay camera; keeps the minimap camera on while racing.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace apex {

/// Scene-wide singleton the race flow calls when the grid is shown, the race starts and a replay
/// starts. Activating a camera enables it and disables the other switchable cameras; a disabled
/// camera stops drawing but the components on its object keep running.
class CameraManager : public Component {
  APEX_COMPONENT(CameraManager)

 public:
  /// The camera manager of the running scene; null when the scene has none.
  static inline Ref<CameraManager> instance;

  Ref<Camera> startingGridCamera;  ///< may be unset
  Ref<Camera> playerCamera;        ///< the camera carrying PlayerCamera
  Ref<Camera> cinematicCamera;     ///< the replay camera
  Ref<Camera> minimapCamera;       ///< not switchable; on exactly while racing

  static void Reflect(TypeBuilder<CameraManager>& t);

  void Awake() override;
  void Update() override;

  /// Each does nothing when that camera is unset.
  virtual void ActivateStartingGridCamera();
  virtual void ActivatePlayerCamera();
  virtual void ActivateCinematicCamera();
  /// The replay screen's camera button: from the cinematic camera to the player camera, then
  /// through the player camera's viewpoints (the last one leads back to the cinematic camera).
  void SwicthBetweenReplayCameras();
  /// Adds the grid, player and cinematic cameras, in that order, each once and only when set.
  void AddCamerasToCameraList();

  /// The switchable cameras, in activation order.
  const std::vector<Ref<Camera>>& cameras() const { return cameraList; }

 private:
  void Activate(Camera* chosen);

  std::vector<Ref<Camera>> cameraList;
};

}  // namespace apex
