// Capsule collider fields and bounds.
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

namespace apex {

// Registers the capsule's fields and derives its local box from radius, height and axis.
void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>();
  t.Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

void CapsuleCollider::GetLocalBounds(Vector3& min, Vector3& max) const {
  float r = std::fabs(radius);
  Vector3 half(r, r, r);
  // A short height cannot shrink the box below the caps: radius 0.5 with height 0.6 gives 0.5, not
  // 0.3.
  half[std::clamp(direction, 0, 2)] = std::max(std::fabs(height) * 0.5f, r);
  min = center - half;
  max = center + half;
}

}  // namespace apex
