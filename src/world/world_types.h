// Registers the track-building component types so content files can name them.
#pragma once

namespace apex {

/// Registers TrackLayout, TrackBuilder and TrackTerrain with the type registry.
void RegisterWorldTypes();

}  // namespace apex
