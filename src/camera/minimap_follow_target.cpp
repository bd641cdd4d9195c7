// The minimap camera's follow: yaw from the target, position above it.
#include "camera/minimap_follow_target.h"

#include "platform/core/scene_object.h"

namespace apex {

// Copies parts of the target's pose in LateUpdate, after Update has looked for a target if none is
// set. Turning and moving are separate switches.
void MinimapFollowTarget::Reflect(TypeBuilder<MinimapFollowTarget>& t) {
  t.Field("target", &MinimapFollowTarget::target)
      .Field("height", &MinimapFollowTarget::height)
      .Field("followPosition", &MinimapFollowTarget::followPosition)
      .Field("followRotation", &MinimapFollowTarget::followRotation);
}

void MinimapFollowTarget::Update() {
  if (!target)
    if (SceneObject* player = SceneObject::FindWithTag("Player")) target = player->transform();
}

void MinimapFollowTarget::LateUpdate() {
  Transform* aim = target.get();
  if (!aim) return;
  if (followRotation) {
    Vector3 own = transform()->eulerAngles();
    // Only yaw comes from the target, so its pitch and roll never tilt the map view.
    transform()->SetEulerAngles({own.x, aim->eulerAngles().y, own.z});
  }
  if (followPosition) {
    Vector3 p = aim->position();
    // The target's own y is dropped, so slopes do not move the camera up or down.
    transform()->SetPosition({p.x, height, p.z});
  }
}

}  // namespace apex
