// What a ray hit, seen from its collider.
#include "platform/physics/raycast_hit.h"

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace apex {

// Finds which transform, object and hierarchy root a hit belongs to from its two pointers; with no
// collider, object and root are null, while the transform still prefers the body.
Transform* RaycastHit::transform() const {
  if (rigidbody) return rigidbody->transform();
  return collider ? collider->transform() : nullptr;
}

SceneObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

Transform* RaycastHit::root() const { return collider ? collider->transform()->root() : nullptr; }

}  // namespace apex
