// Sphere-shaped collider.
#pragma once

#include "platform/physics/collider.h"

namespace apex {

class SphereCollider : public Collider {
  APEX_COMPONENT(SphereCollider)

 public:
  /// m; scaled by the largest axis of the object's scale.
  float radius = 0.5f;

  static void Reflect(TypeBuilder<SphereCollider>& t);
  ColliderShape shapeType() const override { return ColliderShape::Sphere; }
  void GetLocalBounds(Vector3& min, Vector3& max) const override;
};

}  // namespace apex
