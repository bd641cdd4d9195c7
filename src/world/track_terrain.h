// Shapes a Terrain around a built track when the scene starts: flat under the route, rolling
// hills and a rim beyond it, and texture layer weights (grass, dirt on the unpaved stretches,
// mud patches) that wheels read as surfaces.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/terrain.h"
#include "world/track_builder.h"

namespace apex {

/// Sits on the object of the Terrain it shapes. The terrain's own size and height lists are
/// replaced; its `layers` names are kept and indexed by the layer fields below.
class TrackTerrain : public Component {
  APEX_COMPONENT(TrackTerrain)

 public:
  /// The track to follow; the scene's TrackBuilder when empty.
  Ref<TrackBuilder> track;
  float margin = 150;          ///< terrain reach beyond the route, world units
  float cellSize = 3.5f;       ///< height sample spacing, 1..50
  float alphamapCellSize = 2;  ///< layer-weight cell size, 0.5..50
  float corridorWidth = 10;    ///< half width kept at route height (road, kerbs and verge)
  float blendWidth = 30;       ///< width over which the hills rise beside the corridor
  float roadDepth = 0.05f;     ///< terrain surface below the route in the corridor
  float hillHeight = 12;       ///< tallest hill above the route's local height
  float hillWavelength = 120;  ///< world units per noise unit
  float rimHeight = 25;        ///< extra height rising towards the terrain's edge
  float rimWidth = 100;        ///< width of the rise at the edge
  float mudAmount = 0.3f;      ///< 0..1 share of the ground covered by mud patches
  int grassLayer = 0;
  int dirtLayer = 1;
  int mudLayer = 2;

  static void Reflect(TypeBuilder<TrackTerrain>& t);

  void OnEnable() override;
  /// Shapes the terrain now if it has not been shaped; returns whether it was.
  bool Shape();

 private:
  bool _shaped = false;
};

}  // namespace apex
