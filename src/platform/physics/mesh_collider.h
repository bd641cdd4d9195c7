// Static triangle-mesh collider (track surfaces, walls); not simulated under a Rigidbody.
#pragma once

#include <memory>

#include "platform/core/mesh.h"
#include "platform/physics/collider.h"

namespace apex {

/// Triangles collide from both sides. Changing the mesh (Mesh::MarkChanged) or the object's
/// scale rebuilds the collision data at the next physics step. Under a Rigidbody the collider is
/// left out of the simulation with a warning: moving triangle meshes are not supported.
class MeshCollider : public Collider {
  APEX_COMPONENT(MeshCollider)

 public:
  std::shared_ptr<Mesh> sharedMesh;

  static void Reflect(TypeBuilder<MeshCollider>& t);
  ColliderShape shapeType() const override { return ColliderShape::Mesh; }
  void GetLocalBounds(Vector3& min, Vector3& max) const override;
};

}  // namespace apex
