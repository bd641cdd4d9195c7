// Test double of the camera switch: remembers which camera was activated last.
#pragma once

#include <string>
#include <vector>

#include "camera/camera_manager.h"

namespace apex::testing {

class FakeCameraManager : public CameraManager {
  APEX_COMPONENT(FakeCameraManager)

 public:
  std::vector<std::string> activated;

  void Awake() override { instance = this; }
  void ActivateStartingGridCamera() override { activated.push_back("StartingGrid"); }
  void ActivatePlayerCamera() override { activated.push_back("Player"); }
  void ActivateCinematicCamera() override { activated.push_back("Cinematic"); }
};

}  // namespace apex::testing
