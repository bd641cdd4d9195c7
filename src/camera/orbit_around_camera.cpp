// The orbit: a yaw that grows in real time and a look back at the target.
#include "camera/orbit_around_camera.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace apex {

void OrbitAroundCamera::Reflect(TypeBuilder<OrbitAroundCamera>& t) {
  t.Field("target", &OrbitAroundCamera::target)
      .Field("distance", &OrbitAroundCamera::distance)
      .Field("height", &OrbitAroundCamera::height)
      .Field("rotateSpeed", &OrbitAroundCamera::rotateSpeed);
}

void OrbitAroundCamera::Update() {
  if (!target)
    if (SceneObject* player = SceneObject::FindWithTag("Player")) target = player->transform();
}

void OrbitAroundCamera::LateUpdate() {
  Transform* aim = target.get();
  if (!aim) return;
  x += Time::unscaledDeltaTime * rotateSpeed;
  Quaternion rotation = Quaternion::Euler(0, x, 0);
  transform()->SetRotation(rotation);
  transform()->SetPosition(aim->position() + rotation * Vector3{0, height, -distance});
  transform()->LookAt(aim->position());
}

}  // namespace apex
