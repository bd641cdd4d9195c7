// The waypoint arrow: aims at the next route node, blended and kept level.
#include "hud/waypoint_arrow.h"

#include <algorithm>

#include "camera/player_camera.h"
#include "platform/core/quaternion.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex {

// Turns a separate scene arrow towards the node at the racer's currentNodeNumber. Start finds the
// arrow and records its local position; Update then hides it when there is no node to aim at, or
// else places it first and turns it second, because the aim is measured from the arrow's own
// position.
void WaypointArrow::Reflect(TypeBuilder<WaypointArrow>& t) {
  t.Field("rotateSpeed", &WaypointArrow::rotateSpeed)
      .Field("show", &WaypointArrow::show)
      .Field("firstPersonLift", &WaypointArrow::firstPersonLift, {-5, 5});
}

void WaypointArrow::Start() {
  _stats = GetComponent<Statistics>();
  SceneObject* arrow = SceneObject::Find("WaypointArrow");
  waypointArrow = arrow ? arrow->transform() : nullptr;
  if (arrow) _place = arrow->transform()->localPosition();
}

void WaypointArrow::Update() {
  Transform* arrow = waypointArrow.get();
  const Statistics* stats = _stats.get();
  if (!arrow || !stats || stats->path.empty()) return;
  const RaceManager* race = RaceManager::instance;
  bool running = show && race && race->raceStarted && !race->raceCompleted;
  const int index = stats->currentNodeNumber;
  const bool onRoute = index >= 0 && static_cast<size_t>(index) < stats->path.size();
  const Transform* node =
      running && onRoute ? stats->path[static_cast<size_t>(index)].get() : nullptr;
  if (!node) {
    arrow->gameObject()->SetActive(false);
    return;
  }
  arrow->gameObject()->SetActive(true);
  const Transform* holder = arrow->parent();
  const PlayerCamera* camera = holder ? holder->gameObject()->GetComponent<PlayerCamera>() : nullptr;
  const bool firstPerson = camera && camera->cameraMode == CameraMode::FirstPerson;
  // Set from the recorded place, not added to the current one, so the lift doesn't build up from
  // frame to frame and goes away when the camera leaves first person.
  arrow->SetLocalPosition(firstPerson ? _place + Vector3{0, firstPersonLift, 0} : _place);
  Quaternion aim = Quaternion::LookRotation(node->position() - arrow->position());
  // At rotateSpeed 2 a frame of 0.02 s has weight 0.04, and one of 0.5 s or longer reaches the aim
  // at once.
  Quaternion blended =
      Quaternion::Lerp(arrow->rotation(), aim, std::min(1.0f, Time::deltaTime * rotateSpeed));
  // Level: only the heading of the blend is kept, so the arrow never tilts on a slope.
  arrow->SetRotation(Quaternion::Euler(0, blended.eulerAngles().y, 0));
}

}  // namespace apex
