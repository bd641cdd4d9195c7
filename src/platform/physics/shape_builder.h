// Builds the Bullet shape of a collider from its fields and its object's scale, and the mass
// distribution of a body's colliders.
#pragma once

#include <vector>

#include "platform/physics/physics_world_impl.h"

namespace apex::physics_internal {

class ShapeBuilder {
 public:
  /// What the collider's shape depends on now; differs from the record's key after an edit.
  static ShapeKey KeyOf(const Collider& collider);
  /// The same with the collider transform's lossy scale already at hand.
  static ShapeKey KeyOf(const Collider& collider, const Vector3& lossyScale);
  /// KeyOf(collider, lossyScale) == key, without making the key: the per-step check of every
  /// collider.
  static bool Matches(const Collider& collider, const Vector3& lossyScale, const ShapeKey& key);
  /// The shape fields of the record's collider are those its shape was built from, given an
  /// unchanged lossy scale.
  static bool SameFields(const ColliderRec& record, const Collider& collider);
  /// The same against a key, shape type and lossy scale kept elsewhere (a copy of the record's).
  static bool SameFields(const ShapeKey& key, ColliderShape type, const Vector3& lossyScale,
                         const Collider& collider);
  /// (Re)builds record.shape, its key and the ray-test dimensions. The shape stays null when
  /// there is nothing to collide with (no mesh or triangles, no terrain).
  static void Build(ColliderRec& record, const Collider& collider);
  /// Uniform density over the colliders' volumes: the centre of mass and the principal moments
  /// about the body's axes (products of inertia are left out), in the body's frame.
  static void ComputeMassProperties(const std::vector<ColliderRec*>& solids, float mass,
                                    Vector3& centerOfMass, Vector3& inertia);
};

}  // namespace apex::physics_internal
