// Capsule-shaped collider: a cylinder with half-sphere caps along one local axis.
#pragma once

#include "platform/physics/collider.h"

namespace apex {

class CapsuleCollider : public Collider {
  APEX_COMPONENT(CapsuleCollider)

 public:
  float radius = 0.5f;  ///< m; scaled by the larger of the two cross axes' scales
  float height = 2;     ///< total length including the caps, m (at least 2 * radius)
  int direction = 1;    ///< axis of the length: 0 x, 1 y, 2 z

  static void Reflect(TypeBuilder<CapsuleCollider>& t);
  ColliderShape shapeType() const override { return ColliderShape::Capsule; }
  void GetLocalBounds(Vector3& min, Vector3& max) const override;
};

}  // namespace apex
