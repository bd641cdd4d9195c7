// Result of a ray cast: where and what the ray hit first.
#pragma once

#include "platform/core/vector3.h"

namespace apex {

class Collider;
class Rigidbody;
class Transform;
class SceneObject;

/// Pointers are valid for the current frame only.
struct RaycastHit {
  Vector3 point;       ///< world position of the hit
  Vector3 normal;      ///< surface normal at the hit, facing the ray's origin side
  float distance = 0;  ///< from the origin along the ray, m
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  ///< the collider's body; null for a static collider

  /// The body's transform when the collider has one, else the collider's.
  Transform* transform() const;
  /// The hit collider's object.
  SceneObject* gameObject() const;
  /// Root of the hit collider's hierarchy.
  Transform* root() const;
};

}  // namespace apex
