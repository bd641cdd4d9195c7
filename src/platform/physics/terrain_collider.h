// Height-field collider of a Terrain; its surface is exactly Terrain::SampleHeight.
#pragma once

#include "platform/physics/collider.h"

namespace apex {

class Terrain;

/// Static only (left out of the simulation under a Rigidbody). Rebuilt at the next physics step
/// when the terrain's heights or size change.
class TerrainCollider : public Collider {
  APEX_COMPONENT(TerrainCollider)

 public:
  /// The terrain whose heights this collider follows; the Terrain on the same object when unset.
  Ref<Terrain> terrain;

  static void Reflect(TypeBuilder<TerrainCollider>& t);
  ColliderShape shapeType() const override { return ColliderShape::Terrain; }
  void GetLocalBounds(Vector3& min, Vector3& max) const override;
  /// `terrain`, or the Terrain on this object.
  Terrain* terrainData() const;
};

}  // namespace apex
