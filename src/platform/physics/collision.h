// What OnCollisionEnter receives: the other side of a new contact, the impact velocity and up to
// four contact points.
#pragma once

#include <array>

#include "platform/core/vector3.h"

namespace apex {

class Collider;
class Rigidbody;
class Transform;
class SceneObject;

struct ContactPoint {
  Vector3 point;         ///< world position of the contact
  Vector3 normal;        ///< unit normal pointing from the other collider towards the receiver
  float separation = 0;  ///< distance between the surfaces, m; negative when they overlap
  Collider* thisCollider = nullptr;   ///< the receiver's collider at this point
  Collider* otherCollider = nullptr;  ///< the other side's collider at this point
};

/// Pointers are valid during the callback only.
struct Collision {
  Collider* collider = nullptr;       ///< the other side's collider (first by creation order)
  Rigidbody* rigidbody = nullptr;     ///< the other side's body; null for a static collider
  Transform* transform = nullptr;     ///< the other body's transform, else the collider's
  SceneObject* gameObject = nullptr;  ///< object of `transform`
  /// Velocity of the other side relative to the receiver just before the impact, m/s.
  Vector3 relativeVelocity;
  std::array<ContactPoint, 4> contacts{};
  int contactCount = 0;
};

}  // namespace apex
