// Builds a track's road, kerbs, run-off, embankment, barriers and ground from its route when
// the scene starts: static colliders with named physics materials, and meshes for drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/waypoint_circuit.h"
#include "platform/core/component.h"
#include "platform/core/mesh.h"
#include "platform/physics/physics_material.h"
#include "world/track_geometry.h"
#include "world/track_stretch.h"

namespace apex {

/// One generated mesh and the surface it is drawn with.
struct TrackMesh {
  std::string name;            ///< object name, e.g. "Road (Asphalt)", "Kerbs", "Barriers"
  std::string material;        ///< physics material name ("Asphalt", "Grass", ...); "" when none
  std::shared_ptr<Mesh> mesh;  ///< world-space vertices of the track, y up
  /// The object drawing the mesh. Colliding parts carry a MeshCollider of the mesh, or, when
  /// the part spans more than one collision tile, one child per tile with a MeshCollider of that
  /// tile's triangles.
  Ref<SceneObject> object;
};

class TrackBuilder : public Component {
  APEX_COMPONENT(TrackBuilder)

 public:
  /// The route to follow; the scene's WaypointCircuit when empty.
  Ref<WaypointCircuit> circuit;
  float roadWidth = 12;        ///< kerb to kerb, world units
  float kerbWidth = 1.2f;      ///< each side
  float kerbHeight = 0.04f;    ///< rise of the kerb's outer edge
  float runoffWidth = 8;       ///< each side, from the kerb to the barrier
  float barrierHeight = 1.2f;  ///< 0 or less: no barriers
  float barrierThickness = 0.6f;
  float embankmentSlope = 0.5f;  ///< drop per unit of width from the barrier foot to the ground
  float sampleSpacing = 2;       ///< route distance between cross-sections, 0.25..50
  bool groundPlane = true;       ///< flat ground under the whole track (off for terrain tracks)
  float groundDepth = 0.05f;     ///< ground plane below the lowest point of the road
  float groundMargin = 60;       ///< ground plane reach beyond the outermost barrier
  std::shared_ptr<PhysicsMaterial> roadMaterial;
  std::shared_ptr<PhysicsMaterial> kerbMaterial;  ///< the road material when empty
  std::shared_ptr<PhysicsMaterial> runoffMaterial;
  std::shared_ptr<PhysicsMaterial> barrierMaterial;
  std::shared_ptr<PhysicsMaterial> groundMaterial;  ///< ground plane and embankments
  std::vector<TrackStretch> stretches;

  /// Every generated mesh, in a fixed order (road surfaces, kerbs, run-offs, embankment,
  /// barriers, ground). Each object also carries a MeshFilter with the mesh and a MeshRenderer
  /// with a plain look coloured by surface; colliders share the same mesh data. Where no frame
  /// is drawn the meshes hold no drawing data, and those of parts that collide through tiles (or
  /// not at all, the barriers) hold no shape either.
  std::vector<TrackMesh> meshes;

  static void Reflect(TypeBuilder<TrackBuilder>& t);

  void OnEnable() override;
  /// Builds the track now if it has not been built; returns whether there is geometry.
  bool Build();
  bool built() const { return _built; }

  /// The cross-sections the track was built from (empty before Build).
  const std::vector<RouteSample>& samples() const { return _samples; }
  /// How each segment from a sample to the next was dressed (same size as samples()).
  const std::vector<SegmentStyle>& styles() const { return _styles; }

 private:
  bool _built = false;
  std::vector<RouteSample> _samples;
  std::vector<SegmentStyle> _styles;
};

}  // namespace apex
