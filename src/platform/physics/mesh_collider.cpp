// Mesh collider fields and bounds.
#include "platform/physics/mesh_collider.h"

namespace apex {

// Registers the mesh as a reflected field on top of the base collider's, and reports its bounds,
// or a zero box without vertices.
void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  t.Base<Collider>();
  t.Field("sharedMesh", &MeshCollider::sharedMesh);
}

void MeshCollider::GetLocalBounds(Vector3& min, Vector3& max) const {
  if (!sharedMesh || sharedMesh->vertices.empty()) {
    min = max = Vector3::zero();
    return;
  }
  sharedMesh->GetBounds(min, max);
}

}  // namespace apex
