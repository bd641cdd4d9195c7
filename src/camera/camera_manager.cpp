// Chooses which of the scene's cameras draws: the starting grid, the player or the cinematic
// replay camera; keeps the minimap camera on while racing.
#include "camera/camera_manager.h"

#include <algorithm>

#include "camera/player_camera.h"
#include "race/race_manager.h"

namespace apex {

void CameraManager::Reflect(TypeBuilder<CameraManager>& t) {
  t.Field("startingGridCamera", &CameraManager::startingGridCamera)
      .Field("playerCamera", &CameraManager::playerCamera)
      .Field("cinematicCamera", &CameraManager::cinematicCamera)
      .Field("minimapCamera", &CameraManager::minimapCamera);
}

void CameraManager::Awake() {
  instance = this;
  AddCamerasToCameraList();
}

void CameraManager::Update() {
  if (!minimapCamera || !RaceManager::instance) return;
  bool racing = RaceManager::instance->_raceState == RaceManager::RaceState::Racing;
  if (minimapCamera->enabled() != racing) minimapCamera->SetEnabled(racing);
}

void CameraManager::ActivateStartingGridCamera() { Activate(startingGridCamera.get()); }
void CameraManager::ActivatePlayerCamera() { Activate(playerCamera.get()); }
void CameraManager::ActivateCinematicCamera() { Activate(cinematicCamera.get()); }

void CameraManager::Activate(Camera* chosen) {
  if (!chosen) return;
  for (const Ref<Camera>& camera : cameraList)
    if (Camera* c = camera.get(); c && c != chosen) c->SetEnabled(false);
  // Also when the camera was set after the list was built, so that it is the one that draws.
  chosen->SetEnabled(true);
}

void CameraManager::SwicthBetweenReplayCameras() {
  if (cinematicCamera && cinematicCamera->enabled()) {
    ActivatePlayerCamera();
  } else if (playerCamera && playerCamera->enabled()) {
    if (auto* follow = playerCamera->GetComponent<PlayerCamera>()) follow->SwitchCameras();
  }
}

void CameraManager::AddCamerasToCameraList() {
  for (const Ref<Camera>& camera : {startingGridCamera, playerCamera, cinematicCamera}) {
    if (!camera) continue;
    if (std::find(cameraList.begin(), cameraList.end(), camera) == cameraList.end())
      cameraList.push_back(camera);
  }
}

}  // namespace apex
