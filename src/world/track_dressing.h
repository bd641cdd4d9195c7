// Dresses a built track for the eye when frames are drawn: lane and edge markings and a
// chequered line on the road, a start and finish gantry, grandstands beside chosen stretches,
// tyre walls along the outside of tight bends and trees scattered over the land beyond the
// barriers, and wet patches that mirror the scene. Every kind is one static mesh (one draw), and
// nothing collides, so races run the same with or without it; headless runs build nothing.
#pragma once

#include <memory>
#include <vector>

#include "camera/reflection.h"
#include "platform/core/component.h"
#include "platform/core/mesh.h"
#include "platform/render/material.h"
#include "world/track_builder.h"

namespace apex {

/// A grandstand beside the track: centred at a lap fraction, on one side, this long.
struct GrandstandSpot {
  float at = 0;       ///< lap fraction 0..1 from route node 0
  int side = 1;       ///< -1 left of the driving direction, 1 right
  float length = 40;  ///< metres along the track

  static void Reflect(RecordBuilder<GrandstandSpot>& r) {
    r.Field("at", &GrandstandSpot::at)
        .Field("side", &GrandstandSpot::side)
        .Field("length", &GrandstandSpot::length);
  }
};

/// A wet stretch by and on the road: puddles with soft edges on one flat plane that mirror the
/// scene (a planar reflection), centred at a lap fraction, across the road at an offset.
struct WetPatch {
  float at = 0;       ///< lap fraction 0..1 from route node 0 of the patch's centre
  float length = 40;  ///< metres along the track, 4..200
  float offset = 0;   ///< metres right (+) or left (-) of the centre line of the patch's middle
  float width = 12;   ///< metres across, 1..60
  int puddles = 6;    ///< pools the wet area is made of, 1..40

  static void Reflect(RecordBuilder<WetPatch>& r) {
    r.Field("at", &WetPatch::at, {0, 1})
        .Field("length", &WetPatch::length, {4, 200})
        .Field("offset", &WetPatch::offset, {-100, 100})
        .Field("width", &WetPatch::width, {1, 60})
        .Field("puddles", &WetPatch::puddles, {1, 40});
  }
};

class TrackDressing : public Component {
  APEX_COMPONENT(TrackDressing)

 public:
  /// The track to dress; a TrackBuilder on the same object when empty.
  Ref<TrackBuilder> track;
  /// Where the gantry and the chequered line stand; the route's start when empty.
  Ref<Transform> finishLine;
  bool markings = true;
  float lineWidth = 0.15f;  ///< width of every painted line, metres
  float dashLength = 3;     ///< centre line: painted length, then twice as long a gap
  bool gantry = true;
  std::vector<GrandstandSpot> grandstands;
  bool tyreWalls = true;
  float tyreWallRadius = 70;  ///< bends tighter than this get a tyre wall on their outside
  int treeCount = 160;
  float treeNear = 6;   ///< least distance of a tree from the barrier (or the track's edge)
  float treeFar = 90;   ///< largest distance of a tree from it
  int seed = 1;         ///< the tree scatter's own pattern (the game's random stream is untouched)
  /// Wet areas that mirror the scene; trees keep clear of them.
  std::vector<WetPatch> wetPatches;

  static void Reflect(TypeBuilder<TrackDressing>& t);

  void Start() override;
  /// Dresses on the first frame that is drawn (a renderer may start after the scene).
  void Update() override;
  /// Builds the dressing now from the built track; returns whether there was a track.
  bool Dress();

  /// The meshes made, in order (markings, gantry, grandstands, tyre walls, trees, wet
  /// patches), each kind cut into squares of ground named after it; empty ones are left out.
  const std::vector<std::shared_ptr<Mesh>>& meshes() const { return _meshes; }

 private:
  /// The reflections follow the graphics quality level.
  void UpdateReflectionQuality();

  std::vector<std::shared_ptr<Mesh>> _meshes;
  std::vector<Ref<Reflection>> _mirrors;
  int _mirrorLevel = -1;
  bool _dressed = false;
};

}  // namespace apex
