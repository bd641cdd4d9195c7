// Box-shaped collider.
#pragma once

#include "platform/physics/collider.h"

namespace apex {

class BoxCollider : public Collider {
  APEX_COMPONENT(BoxCollider)

 public:
  Vector3 size = {1, 1, 1};  ///< edge lengths in the object's local frame, m (scaled with it)

  static void Reflect(TypeBuilder<BoxCollider>& t);
  ColliderShape shapeType() const override { return ColliderShape::Box; }
  void GetLocalBounds(Vector3& min, Vector3& max) const override;
};

}  // namespace apex
