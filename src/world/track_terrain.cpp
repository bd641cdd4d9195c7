// Terrain heights and layer weights from a built track's cross-sections.
#include "world/track_terrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"

namespace apex {
namespace {

/// Nearest point of the route's centre line, found through a coarse grid of segment buckets.
class RouteIndex {
 public:
  // Keeps a reference to `samples`, which must not be empty and must outlive the index.
  RouteIndex(const std::vector<RouteSample>& samples, float bucket)
      : _samples(samples), _bucket(std::max(bucket, 1.0f)) {
    _lo = _hi = samples[0].position;
    for (const RouteSample& s : samples) {
      _lo = Vector3::Min(_lo, s.position);
      _hi = Vector3::Max(_hi, s.position);
    }
    // The extra cell holds the far edge: a span of 100 with buckets of 41 needs 3 cells, and a
    // span of zero still gets one.
    _nx = static_cast<int>((_hi.x - _lo.x) / _bucket) + 1;
    _nz = static_cast<int>((_hi.z - _lo.z) / _bucket) + 1;
    _cells.resize(static_cast<size_t>(_nx * _nz));
    for (size_t k = 0; k < samples.size(); ++k) {
      // Each segment is filed once, under its midpoint. The search over neighbouring cells
      // therefore relies on segments being short compared with a bucket.
      Vector3 mid = (samples[k].position + samples[(k + 1) % samples.size()].position) * 0.5f;
      _cells[static_cast<size_t>(Cell(mid.x, mid.z))].push_back(static_cast<int>(k));
    }
  }

  /// Horizontal distance to the centre line within about one bucket, with the route's height
  /// and segment there; false when the line is farther away.
  bool Nearest(float x, float z, float& distance, float& height, int& segment) const {
    // Uses floor because points may lie outside the route's bounds: -0.5 must become cell -1,
    // where truncation would give 0.
    int cx = static_cast<int>(std::floor((x - _lo.x) / _bucket));
    int cz = static_cast<int>(std::floor((z - _lo.z) / _bucket));
    float best = Mathf::Infinity;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        int bx = cx + dx, bz = cz + dz;
        if (bx < 0 || bz < 0 || bx >= _nx || bz >= _nz) continue;
        for (int k : _cells[static_cast<size_t>(bz * _nx + bx)]) {
          const Vector3& a = _samples[static_cast<size_t>(k)].position;
          const Vector3& b = _samples[(static_cast<size_t>(k) + 1) % _samples.size()].position;
          float ex = b.x - a.x, ez = b.z - a.z;
          float len2 = ex * ex + ez * ez;
          // Projects the point onto the segment and clamps to its ends. For a segment from (0,0)
          // to (10,0) and the point (13,4), t is 1.3, clamped to 1, and the distance is 5. A
          // segment of zero length uses its start, avoiding a division by zero.
          float t = len2 > 0 ? Mathf::Clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2) : 0;
          float px = a.x + ex * t - x, pz = a.z + ez * t - z;
          float d = std::sqrt(px * px + pz * pz);
          // Only horizontal distance counts, so where the route passes over itself the height
          // comes from whichever segment is nearer in plan.
          if (d < best) {
            best = d;
            height = a.y + (b.y - a.y) * t;
            segment = k;
          }
        }
      }
    distance = best;
    // Beyond one bucket a nearer segment could lie outside the nine cells searched, so such a
    // result is not reported as found. `height` and `segment` may then be unset by this call.
    return best < _bucket;
  }

 private:
  int Cell(float x, float z) const {
    int cx = std::clamp(static_cast<int>((x - _lo.x) / _bucket), 0, _nx - 1);
    int cz = std::clamp(static_cast<int>((z - _lo.z) / _bucket), 0, _nz - 1);
    return cz * _nx + cx;
  }

  const std::vector<RouteSample>& _samples;
  float _bucket;
  Vector3 _lo, _hi;
  int _nx = 1, _nz = 1;
  std::vector<std::vector<int>> _cells;
};

// Eases from 0 to 1 with no slope at either end, so blends leave no crease. Between 10 and 40, a
// value of 17.5 gives about 0.16 and 25 gives 0.5. Edges that coincide make a hard step instead of
// dividing by zero.
float Smooth01(float edge0, float edge1, float v) {
  if (edge1 <= edge0) return v < edge0 ? 0.0f : 1.0f;
  float t = Mathf::Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

}  // namespace

void TrackTerrain::Reflect(TypeBuilder<TrackTerrain>& t) {
  t.Field("track", &TrackTerrain::track)
      .Field("margin", &TrackTerrain::margin, {0, 2000})
      .Field("cellSize", &TrackTerrain::cellSize, {1, 50})
      .Field("alphamapCellSize", &TrackTerrain::alphamapCellSize, {0.5, 50})
      .Field("corridorWidth", &TrackTerrain::corridorWidth, {0, 200})
      .Field("blendWidth", &TrackTerrain::blendWidth, {0, 500})
      .Field("roadDepth", &TrackTerrain::roadDepth, {-20, 20})
      .Field("hillHeight", &TrackTerrain::hillHeight, {-500, 500})
      .Field("hillWavelength", &TrackTerrain::hillWavelength, {1, 10000})
      .Field("rimHeight", &TrackTerrain::rimHeight, {-1000, 1000})
      .Field("rimWidth", &TrackTerrain::rimWidth, {0, 2000})
      .Field("mudAmount", &TrackTerrain::mudAmount, {0, 1})
      .Field("grassLayer", &TrackTerrain::grassLayer, {0, 255})
      .Field("dirtLayer", &TrackTerrain::dirtLayer, {0, 255})
      .Field("mudLayer", &TrackTerrain::mudLayer, {0, 255});
}

// May run again whenever the component is re-enabled; `_shaped` makes the repeats do nothing.
void TrackTerrain::OnEnable() { Shape(); }

bool TrackTerrain::Shape() {
  if (_shaped) return true;
  Terrain* terrain = GetComponent<Terrain>();
  if (!terrain) {
    Debug::LogError("TrackTerrain: \"" + name() + "\" has no Terrain to shape");
    return false;
  }
  TrackBuilder* builder = track ? track.get() : FindObjectOfType<TrackBuilder>();
  if (!builder) {
    Debug::LogError("TrackTerrain: no TrackBuilder for the terrain \"" + name() + "\"");
    return false;
  }
  // Has to precede the reads below, which take the cross-sections and styles from the builder.
  builder->Build();
  const std::vector<RouteSample>& samples = builder->samples();
  const std::vector<SegmentStyle>& styles = builder->styles();
  // Styles are looked up by segment index later, so both lists must match in size. `_shaped` is
  // still false here, so a later call tries again.
  if (samples.size() < 3 || styles.size() != samples.size()) {
    Debug::LogError("TrackTerrain: the track \"" + builder->name() +
                    "\" has no route; the terrain \"" + name() + "\" is left as it is");
    return false;
  }
  _shaped = true;

  const float corridor = std::max(corridorWidth, 0.0f);
  const float blend = std::max(blendWidth, 0.0f);
  const float wavelength = std::max(hillWavelength, 1.0f);
  // The bucket reaches just past the blend zone, 41 units by default. Where the index finds no
  // line, the blend would already be fully open ground, so no step appears at the limit of the
  // search.
  RouteIndex index(samples, corridor + blend + 1);

  Vector3 lo = samples[0].position, hi = samples[0].position;
  for (const RouteSample& s : samples) {
    lo = Vector3::Min(lo, s.position);
    hi = Vector3::Max(hi, s.position);
  }
  // A small margin is widened so that the blend always finishes inside the terrain.
  const float pad = std::max(margin, corridor + blend);
  const float x0 = lo.x - pad, z0 = lo.z - pad;
  const float sizeX = hi.x - lo.x + 2 * pad, sizeZ = hi.z - lo.z + 2 * pad;

  // Far from the route the ground follows a smooth average of the route's heights.
  std::vector<Vector3> anchors;
  // Every tenth cross-section, fewer on very long routes: each height sample visits them all.
  const size_t anchorStep = std::max<size_t>(10, samples.size() / 512 + 1);
  for (size_t k = 0; k < samples.size(); k += anchorStep) anchors.push_back(samples[k].position);
  auto baseHeight = [&](float x, float z) {
    float sum = 0, weights = 0;
    for (const Vector3& a : anchors) {
      float dx = a.x - x, dz = a.z - z;
      // Weights fall with the squared distance. The added 100 keeps the weight finite right at an
      // anchor and stops a single one from dominating nearby.
      float w = 1.0f / (dx * dx + dz * dz + 100.0f);
      sum += w * a.y;
      weights += w;
    }
    return sum / weights;
  };

  const float spacing = std::clamp(cellSize, 1.0f, 50.0f);
  // One more sample than intervals: 1000 units at 3.5 need 286 intervals, so 287 samples. Both
  // axes share this count, so the shorter side is sampled more finely, and past the upper clamp
  // the spacing grows.
  const int resolution =
      std::clamp(static_cast<int>(std::ceil(std::max(sizeX, sizeZ) / spacing)) + 1, 33, 1025);
  std::vector<float> world(static_cast<size_t>(resolution * resolution));
  float minH = Mathf::Infinity, maxH = -Mathf::Infinity;
  for (int iz = 0; iz < resolution; ++iz)
    for (int ix = 0; ix < resolution; ++ix) {
      float x = x0 + sizeX * static_cast<float>(ix) / static_cast<float>(resolution - 1);
      float z = z0 + sizeZ * static_cast<float>(iz) / static_cast<float>(resolution - 1);
      float open = baseHeight(x, z) +
                   hillHeight * Mathf::PerlinNoise(x / wavelength + 31.7f, z / wavelength + 12.3f);
      float edge = std::min({x - x0, x0 + sizeX - x, z - z0, z0 + sizeZ - z});
      // Full height at the border, fading to none `rimWidth` inside. With a width of 100, a point
      // 25 from the edge gets about 84% of the rim.
      if (rimWidth > 0) open += rimHeight * Smooth01(0, 1, 1 - edge / rimWidth);
      float distance = 0, routeY = 0;
      int segment = 0;
      float h = open;
      if (index.Nearest(x, z, distance, routeY, segment)) {
        float t = Smooth01(corridor, corridor + blend, distance);
        // The hills and rim are already in `open`, so inside the corridor neither shows and the
        // ground lies `roadDepth` below the route. With the defaults, a point 25 away gets an even
        // mix of both.
        h = Mathf::LerpUnclamped(routeY - roadDepth, open, t);
      }
      world[static_cast<size_t>(iz * resolution + ix)] = h;
      minH = std::min(minH, h);
      maxH = std::max(maxH, h);
    }
  // The floor of 1 keeps perfectly level ground from dividing by zero.
  const float sizeY = std::max(maxH - minH, 1.0f);
  std::vector<float> heights01(world.size());
  for (size_t k = 0; k < world.size(); ++k) heights01[k] = (world[k] - minH) / sizeY;

  // Layer weights: dirt along the unpaved stretches, mud in patches off the road, grass the rest.
  const int layerCount = terrain->alphamapLayers();
  const float cell = std::clamp(alphamapCellSize, 0.5f, 50.0f);
  const int width = std::clamp(static_cast<int>(std::ceil(sizeX / cell)), 1, 1024);
  const int height = std::clamp(static_cast<int>(std::ceil(sizeZ / cell)), 1, 1024);
  std::vector<float> weights(
      static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(layerCount),
      0.0f);
  auto layerOk = [&](int layer) { return layer >= 0 && layer < layerCount; };
  for (int layer : {grassLayer, dirtLayer, mudLayer})
    if (!layerOk(layer))
      Debug::LogWarning("TrackTerrain: \"" + name() + "\" has no terrain layer " +
                        std::to_string(layer) + " (" + std::to_string(layerCount) + " layers)");
  // More mud means a lower noise threshold: an amount of 0 gives 0.8, 0.3 gives 0.62 and 1 gives
  // 0.2.
  const float mudThreshold = 0.5f + 0.3f * (1 - 2 * Mathf::Clamp01(mudAmount));
  for (int iz = 0; iz < height; ++iz)
    for (int ix = 0; ix < width; ++ix) {
      float x = x0 + sizeX * (static_cast<float>(ix) + 0.5f) / static_cast<float>(width);
      float z = z0 + sizeZ * (static_cast<float>(iz) + 0.5f) / static_cast<float>(height);
      float distance = Mathf::Infinity, routeY = 0;
      int segment = 0;
      bool near = index.Nearest(x, z, distance, routeY, segment);
      // `segment` is meaningful only when the line was found, so `near` must be tested before the
      // style lookup.
      bool paved = near && styles[static_cast<size_t>(segment)].paved;
      // By default dirt is full up to 8 units from the line, half at 11 and gone at 14, which
      // softens the corridor's edge.
      float dirt = near && !paved ? 1 - Smooth01(corridor - 2, corridor + 4, distance) : 0;
      float mud = Smooth01(mudThreshold, mudThreshold + 0.05f,
                           Mathf::PerlinNoise(x / 60.0f + 7.1f, z / 60.0f + 3.3f));
      if (paved && distance < corridor) mud = 0;
      // Dirt takes precedence so that the three weights add up to 1: dirt 0.7 with mud 0.6 leaves
      // mud 0.3 and no grass.
      if (dirt + mud > 1) mud = 1 - dirt;
      float grass = 1 - dirt - mud;
      // The layers of one cell are stored side by side. With 100 columns and 3 layers, column 5 of
      // row 2 starts at 615.
      size_t at = (static_cast<size_t>(iz) * static_cast<size_t>(width) + static_cast<size_t>(ix)) *
                  static_cast<size_t>(layerCount);
      // Adding rather than assigning lets two fields name the same layer and share its weight.
      if (layerOk(grassLayer)) weights[at + static_cast<size_t>(grassLayer)] += grass;
      if (layerOk(dirtLayer)) weights[at + static_cast<size_t>(dirtLayer)] += dirt;
      if (layerOk(mudLayer)) weights[at + static_cast<size_t>(mudLayer)] += mud;
    }

  // The origin sits at the lowest height because the samples were scaled from there; together with
  // `sizeY` this restores the world heights.
  terrain->transform()->SetPosition({x0, minH, z0});
  terrain->SetSize({sizeX, sizeY, sizeZ});
  terrain->SetHeights(resolution, std::move(heights01));
  terrain->SetAlphamap(width, height, std::move(weights));
  terrain->Refresh();
  return true;
}

}  // namespace apex
