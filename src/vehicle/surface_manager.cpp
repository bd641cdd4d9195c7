// Reflection of the surface table.
#include "vehicle/surface_manager.h"

#include "platform/audio/audio_clip.h"
#include "platform/physics/physics_material.h"

namespace apex {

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

}  // namespace apex
