// Box collider fields and bounds.
#include "platform/physics/box_collider.h"

#include <cmath>

namespace apex {

// Registers the box's size after the base collider's fields and takes local bounds from absolute
// half edges, so negative sizes stay ordered.
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  t.Base<Collider>();
  t.Field("size", &BoxCollider::size);
}

void BoxCollider::GetLocalBounds(Vector3& min, Vector3& max) const {
  Vector3 half = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
  min = center - half;
  max = center + half;
}

}  // namespace apex
