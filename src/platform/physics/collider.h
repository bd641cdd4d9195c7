// Base of every collider: trigger flag, offset, surface material, owning body and bounds.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_link.h"

namespace apex {

class Rigidbody;

namespace physics_internal {
struct ColliderRec;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Terrain };

/// A collider with no Rigidbody on its object or above it is static. A trigger reports
/// overlaps (OnTriggerEnter/Stay/Exit) instead of blocking; ray casts ignore triggers.
class Collider : public Component {
  APEX_COMPONENT(Collider)

 public:
  bool isTrigger = false;
  /// Offset of the shape in the object's local frame (box, sphere, capsule), scaled with it.
  Vector3 center;
  /// The material as authored ("material" in content); shared with other colliders.
  std::shared_ptr<PhysicsMaterial> sharedMaterial;

  static void Reflect(TypeBuilder<Collider>& t);

  /// This collider's own copy of `sharedMaterial`, named original name + " (Instance)", made on
  /// the first call; changes to it affect this collider only. Null when there is no material.
  PhysicsMaterial* material();
  /// The material in effect: the instance once made, else the shared one (may be null).
  const PhysicsMaterial* effectiveMaterial() const {
    return _instance ? _instance.get() : sharedMaterial.get();
  }

  /// Nearest enabled Rigidbody on this object or a parent; null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// World axis-aligned bounds of the shape.
  void GetBounds(Vector3& min, Vector3& max) const;

  virtual ColliderShape shapeType() const = 0;
  /// Bounds of the shape in the object's local (unscaled) frame.
  virtual void GetLocalBounds(Vector3& min, Vector3& max) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  Collider(const Collider& other);

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  WorldLink<physics_internal::ColliderRec> _rec;
  std::shared_ptr<PhysicsMaterial> _instance;
};

}  // namespace apex
