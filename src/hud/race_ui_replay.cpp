// The replay screen's buttons on the HUD: the HUD's content cannot name objects of the race scene,
// so its buttons reach the scene's replay manager and camera manager through the HUD.
#include "camera/camera_manager.h"
#include "hud/race_ui.h"
#include "replay/replay_manager.h"

namespace apex {

void RaceUI::ViewReplay() {
  if (ReplayManager* replay = ReplayManager::instance) replay->ViewReplay();
}

void RaceUI::PauseReplay() {
  if (ReplayManager* replay = ReplayManager::instance) replay->PauseReplay();
}

void RaceUI::AdjustPlaybackSpeed(int speed) {
  if (ReplayManager* replay = ReplayManager::instance) replay->AdjustPlaybackSpeed(speed);
}

void RaceUI::RestartReplay() {
  ReplayManager* replay = ReplayManager::instance;
  if (!replay) return;
  // The restart fades in from black, which stopped time would hold on screen: a paused replay
  // plays on from its start.
  if (replay->playbackSpeed() == 0) replay->PauseReplay();
  replay->RestartReplay();
}

void RaceUI::ExitReplay() {
  if (ReplayManager* replay = ReplayManager::instance) replay->ExitReplay();
}

void RaceUI::SwicthBetweenReplayCameras() {
  if (CameraManager* cameras = CameraManager::instance) cameras->SwicthBetweenReplayCameras();
}

}  // namespace apex
