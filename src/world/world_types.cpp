// Registration of the track-building component types.
#include "world/world_types.h"

#include "platform/core/type_info.h"
#include "world/track_builder.h"
#include "world/track_dressing.h"
#include "world/track_layout.h"
#include "world/terrain_mesh.h"
#include "world/track_terrain.h"

namespace apex {

// Adds the five track-building component types to the shared type registry, one call per type. It
// has to run before anything looks one of them up there.
void RegisterWorldTypes() {
  TypeRegistry::Register<TrackLayout>();
  TypeRegistry::Register<TrackBuilder>();
  TypeRegistry::Register<TrackDressing>();
  TypeRegistry::Register<TrackTerrain>();
  TypeRegistry::Register<TerrainMesh>();
}

}  // namespace apex
