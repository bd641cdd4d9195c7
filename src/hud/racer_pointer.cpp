// The racer pointer: the racer's x and z at a fixed height, and its heading only.
#include "hud/racer_pointer.h"

#include <cmath>

#include "platform/core/quaternion.h"
#include "platform/core/scene_object.h"

namespace apex {

namespace {

// Below this length the yaw part of a rotation says nothing about the heading (a racer turned
// half over about a horizontal axis has none), so the pointer keeps the one it has.
constexpr float kMinYawLength = 1e-4f;

}  // namespace

void RacerPointer::Reflect(TypeBuilder<RacerPointer>& t) {
  t.Field("target", &RacerPointer::target).Field("height", &RacerPointer::height);
}

// The race sets the target after the copy is enabled, so the height is taken when the pointer
// starts, or on the first frame that has a target.
void RacerPointer::Start() { TakeHeight(); }

void RacerPointer::TakeHeight() {
  if (_heightTaken || !target) return;
  wantedHeight = target->position().y + height;
  _heightTaken = true;
}

void RacerPointer::Update() {
  Transform* aim = target.get();
  if (!aim) return;
  TakeHeight();
  Vector3 p = aim->position();
  transform()->SetPosition({p.x, wantedHeight, p.z});
  Quaternion q = aim->rotation();
  float length = std::sqrt(q.y * q.y + q.w * q.w);
  if (length < kMinYawLength) return;
  transform()->SetRotation({0, q.y / length, 0, q.w / length});
}

}  // namespace apex
