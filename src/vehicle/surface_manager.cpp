// Reflection of the surface table.
#include "vehicle/surface_manager.h"

#include "platform/audio/audio_clip.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/terrain.h"

namespace apex {

// Registers the fields of the surface tables and looks up the grip a wheel gets from the ground
// under it. GripOn starts from a good road, lets the physics-material table fill in the result,
// then lets the terrain table replace it. It changes no state, so it can be called for any
// collider and position.
void SurfaceManager::TerrainSurface::Reflect(RecordBuilder<TerrainSurface>& r) {
  r.Field("surfaceName", &TerrainSurface::surfaceName)
      .Field("surfaceType", &TerrainSurface::surfaceType)
      .Field("texture", &TerrainSurface::texture)
      .Field("skidParticle", &TerrainSurface::skidParticle)
      .Field("skidSound", &TerrainSurface::skidSound)
      .Field("allowSkidmark", &TerrainSurface::allowSkidmark)
      .Field("isPenaltySurface", &TerrainSurface::isPenaltySurface)
      .Field("grip", &TerrainSurface::grip)
      .Field("rollingResistance", &TerrainSurface::rollingResistance);
}

void SurfaceManager::PhysicMaterialSurface::Reflect(RecordBuilder<PhysicMaterialSurface>& r) {
  r.Field("surfaceName", &PhysicMaterialSurface::surfaceName)
      .Field("surfaceType", &PhysicMaterialSurface::surfaceType)
      .Field("physicMaterial", &PhysicMaterialSurface::physicMaterial)
      .Field("skidParticle", &PhysicMaterialSurface::skidParticle)
      .Field("skidSound", &PhysicMaterialSurface::skidSound)
      .Field("allowSkidmark", &PhysicMaterialSurface::allowSkidmark)
      .Field("isPenaltySurface", &PhysicMaterialSurface::isPenaltySurface)
      .Field("grip", &PhysicMaterialSurface::grip)
      .Field("rollingResistance", &PhysicMaterialSurface::rollingResistance);
}

void SurfaceManager::Reflect(TypeBuilder<SurfaceManager>& t) {
  t.Field("terrainSurfaceTypes", &SurfaceManager::terrainSurfaceTypes)
      .Field("physicMaterialSurface", &SurfaceManager::physicMaterialSurface);
}

SurfaceManager::SurfaceGrip SurfaceManager::GripOn(const Collider* ground,
                                                   const Vector3& position) const {
  SurfaceGrip out;
  // Overwrites all three values together, so a result never mixes two entries. The loops below do
  // not stop at a match, which is why the last one wins.
  auto take = [&out](const auto& entry) {
    out.grip = entry.grip;
    out.rollingResistance = entry.rollingResistance;
    out.offRoad = entry.surfaceType == SurfaceType::OffRoad;
  };
  if (!ground) return out;
  // A collider without a material skips this table, but the terrain table is still searched.
  if (const PhysicsMaterial* material = ground->effectiveMaterial()) {
    // Copies of a material carry a suffix after the asset's name.
    constexpr std::string_view kInstanceSuffix = " (Instance)";
    // This is a view, so trimming it leaves the material's own name unchanged.
    std::string_view name = material->name;
    // The length check comes first because the unsigned subtraction would wrap on a short name.
    // "Ice (Instance)" has 14 characters, loses 11 and is compared as "Ice".
    if (name.size() >= kInstanceSuffix.size() &&
        name.substr(name.size() - kInstanceSuffix.size()) == kInstanceSuffix)
      name.remove_suffix(kInstanceSuffix.size());
    for (const PhysicMaterialSurface& entry : physicMaterialSurface)
      if (entry.physicMaterial && entry.physicMaterial->name == name) take(entry);
  }
  // With no active terrain, the terrain entries are not consulted and the material result stands.
  if (const Terrain* terrain = Terrain::activeTerrain()) {
    std::string_view texture;
    if (ground->gameObject() == terrain->gameObject()) {
      int layer = terrain->DominantLayer(position);
      // A layer that is negative or past the list leaves texture unset instead of indexing out of
      // range.
      if (layer >= 0 && layer < static_cast<int>(terrain->layers.size()))
        texture = terrain->layers[static_cast<size_t>(layer)];
    }
    for (const TerrainSurface& entry : terrainSurfaceTypes)
      if (entry.texture == texture) take(entry);
  }
  return out;
}

}  // namespace apex
