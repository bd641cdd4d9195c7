// Terrain collider: which terrain it follows, and its bounds.
#include "platform/physics/terrain_collider.h"

#include <algorithm>

#include "platform/physics/terrain.h"

namespace apex {

// Finds the terrain the collider follows and scans its heights for a box measured from the
// terrain's position. The scan reads every sample on each call, so its cost grows with the square
// of the resolution.
void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
  t.Base<Collider>();
  t.Field("terrain", &TerrainCollider::terrain);
}

Terrain* TerrainCollider::terrainData() const {
  if (Terrain* t = terrain.get()) return t;
  return GetComponent<Terrain>();
}

void TerrainCollider::GetLocalBounds(Vector3& min, Vector3& max) const {
  const Terrain* t = terrainData();
  if (!t) {
    min = max = Vector3::zero();
    return;
  }
  float lo = 0, hi = 0;
  int res = t->heightmapResolution;
  for (int z = 0; z < res; ++z)
    for (int x = 0; x < res; ++x) {
      float h = t->GetHeight(x, z);
      // Starting from the first sample instead of 0 keeps the box tight: heights of 3 to 7 m give
      // 3..7.
      lo = (x == 0 && z == 0) ? h : std::min(lo, h);
      hi = (x == 0 && z == 0) ? h : std::max(hi, h);
    }
  min = Vector3(0, lo, 0);
  max = Vector3(t->size.x, hi, t->size.z);
}

}  // namespace apex
