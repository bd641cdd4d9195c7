// Nearest trackside position, a look at the vehicle and a zoom eased in real time.
#include "camera/cinematic_camera.h"

#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"

namespace apex {

// Stands the camera at the collected position nearest to the target. Start gathers the positions
// once, Update looks for a target while none is set, and LateUpdate moves, aims and zooms, taking
// the place from GetClosestCameraPosition.
void CinematicCamera::Reflect(TypeBuilder<CinematicCamera>& t) {
  t.Field("target", &CinematicCamera::target)
      .Field("CameraPositionsParent", &CinematicCamera::CameraPositionsParent);
}

void CinematicCamera::Start() {
  Transform* parent = CameraPositionsParent.get();
  if (!parent) return;
  parent->Walk(false, [this, parent](Transform& t) {
    // The parent itself is left out, and so are inactive children; one switched on later is not
    // added.
    if (&t != parent && t.gameObject()->activeInHierarchy()) cameraPositions.emplace_back(&t);
  });
}

void CinematicCamera::Update() {
  if (!target)
    if (SceneObject* player = SceneObject::FindWithTag("Player")) target = player->transform();
}

Transform* CinematicCamera::GetClosestCameraPosition() {
  Transform* aim = target.get();
  if (!aim) return nullptr;
  float best = Mathf::Infinity;
  for (const Ref<Transform>& p : cameraPositions) {
    Transform* t = p.get();
    if (!t) continue;
    float d = (t->position() - aim->position()).sqrMagnitude();
    if (d < best) {
      best = d;
      closestPosition = t;
    }
  }
  return closestPosition.get();
}

void CinematicCamera::LateUpdate() {
  if (!Presentation::enabled) return;  // the camera only shows
  Transform* aim = target.get();
  if (!aim || cameraPositions.empty()) return;
  Transform* at = GetClosestCameraPosition();
  if (!at) return;
  transform()->SetPosition(at->position());
  transform()->LookAt(aim->position());
  if (Camera* camera = GetComponent<Camera>()) {
    float d = Vector3::Distance(aim->position(), transform()->position());
    // At 60 m the factor is 30 / 60 = 0.5, giving 45; at 120 m it is 0.25, giving 52.5. The test
    // on d avoids dividing by zero.
    float wanted = Mathf::Lerp(60, 30, d > 0 ? 30 / d : 1);
    // A 0.02 s frame closes 2% of the remaining gap; unscaled time keeps the easing independent of
    // the time scale.
    camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, wanted, Time::unscaledDeltaTime);
  }
}

}  // namespace apex
