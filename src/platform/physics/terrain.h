// Height-mapped ground with per-cell texture layer weights; TerrainCollider gives it a surface.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/vector2.h"

namespace apex {

/// Fills the heights from Perlin noise when content gives no height list.
struct TerrainNoise {
  float amplitude = 0;    ///< peak height as a fraction of size.y, 0..1; 0 = no noise
  float wavelength = 50;  ///< world metres per noise unit, > 0
  int octaves = 1;        ///< 1..8; each octave halves wavelength and amplitude
  Vector2 offset;         ///< shifts the noise pattern, noise units

  static void Reflect(RecordBuilder<TerrainNoise>& r);
};

/// The terrain spans [position.x, position.x + size.x] × [position.z, position.z + size.z] from
/// its transform's position (rotation and scale do not apply). Heights are a grid of
/// heightmapResolution² samples, 0..1 of size.y, row by row along z: heights[z * R + x].
/// The layer-weight map (alphamap) has alphamapWidth × alphamapHeight cells with one weight per
/// layer: alphamap[(z * W + x) * layers.size() + layer].
/// After editing the fields in code, call Refresh() so colliders and caches follow.
class Terrain : public Component {
  APEX_COMPONENT(Terrain)

 public:
  Vector3 size = {100, 10, 100};  ///< x extent, maximum height, z extent, m
  int heightmapResolution = 33;   ///< samples per side, >= 2
  std::vector<float> heights;     ///< R*R values 0..1, or empty (flat, or `heightNoise`)
  TerrainNoise heightNoise;
  int alphamapWidth = 16;   ///< cells along x, >= 1
  int alphamapHeight = 16;  ///< cells along z, >= 1
  /// W*H*L weights, or empty: layer 0 everywhere.
  std::vector<float> alphamap;
  /// Texture layer names in layer order (what surfaces are matched by).
  std::vector<std::string> layers;

  static void Reflect(TypeBuilder<Terrain>& t);

  /// The first enabled Terrain on an active object of the running scenes, or null.
  static Terrain* activeTerrain();

  /// Checks the fields (bad sizes are logged and replaced by flat or default data), generates
  /// noise heights when asked, and bumps version().
  void Refresh();
  void SetHeights(int resolution, std::vector<float> values01);
  void SetAlphamap(int width, int height, std::vector<float> weights);
  void SetSize(const Vector3& worldSize);
  /// Bumped by every Refresh; colliders rebuild when it moves.
  uint64_t version() const { return _version; }

  /// World y of the surface at the x, z of `worldPos` (clamped to the terrain's extent); the
  /// same two triangles per grid square as the height-field collider.
  float SampleHeight(const Vector3& worldPos) const;
  /// Height sample in metres above the terrain's position, grid indices clamped.
  float GetHeight(int x, int z) const;

  int alphamapLayers() const { return static_cast<int>(layers.empty() ? 1 : layers.size()); }
  /// Cell of a world position: truncation towards zero of the offset from the terrain's
  /// position over its size times the map resolution, clamped into the map.
  void WorldToAlphamapCell(const Vector3& worldPos, int& x, int& z) const;
  /// Weights of one cell (indices clamped into the map), one per layer.
  void GetAlphamapCell(int x, int z, std::vector<float>& weights) const;
  /// Allocation-free variant: writes up to out.size() weights, returns how many it wrote.
  int GetAlphamapCell(int x, int z, std::span<float> out) const;
  /// Index of the layer with the largest weight at the position's cell; the lowest index wins a
  /// tie, and layer 0 when every weight is 0.
  int DominantLayer(const Vector3& worldPos) const;

  void Awake() override;

 private:
  void Validate();
  /// Index of the cell's first weight (cell clamped into the map); false for unchecked data.
  bool CellBase(int x, int z, size_t& base) const;
  uint64_t _version = 0;
  /// Counts the Terrains in existence (copies included), so that without any the search for
  /// the active one, which walks every running object, is skipped.
  struct Census {
    static inline int alive = 0;
    Census() { ++alive; }
    Census(const Census&) { ++alive; }
    Census& operator=(const Census&) { return *this; }
    ~Census() { --alive; }
  };
  Census _census;
};

}  // namespace apex
