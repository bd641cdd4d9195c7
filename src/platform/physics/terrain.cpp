// Terrain data checks, noise heights, height sampling on the collider's triangles, and the
// layer-weight map lookups.
#include "platform/physics/terrain.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace apex {

// Keeps a terrain's height grid and layer-weight map consistent and answers lookups on them. Awake
// and the setters all go through Refresh, which repairs the fields, fills in missing data and then
// raises the version. The fields are public and can be edited between refreshes, so GetHeight and
// CellBase compare the array sizes with the dimensions again before indexing, and their callers
// fall back to height 0 or layer 0.
void TerrainNoise::Reflect(RecordBuilder<TerrainNoise>& r) {
  r.Field("amplitude", &TerrainNoise::amplitude)
      .Field("wavelength", &TerrainNoise::wavelength)
      .Field("octaves", &TerrainNoise::octaves)
      .Field("offset", &TerrainNoise::offset);
}

void Terrain::Reflect(TypeBuilder<Terrain>& t) {
  t.Field("size", &Terrain::size)
      .Field("heightmapResolution", &Terrain::heightmapResolution)
      .Field("heights", &Terrain::heights)
      .Field("heightNoise", &Terrain::heightNoise)
      .Field("alphamapWidth", &Terrain::alphamapWidth)
      .Field("alphamapHeight", &Terrain::alphamapHeight)
      .Field("alphamap", &Terrain::alphamap)
      .Field("layers", &Terrain::layers);
}

Terrain* Terrain::activeTerrain() {
  if (Census::alive == 0) return nullptr;
  Terrain* found = nullptr;
  SceneObject::ForEachRunningObject(false, [&found](SceneObject& o) {
    for (Component* c : o.components())
      if (auto* t = c->As<Terrain>(); t && t->isActiveAndEnabled()) {
        found = t;
        // Returning false ends the walk, so the first match is the one kept.
        return false;
      }
    return true;
  });
  return found;
}

void Terrain::Awake() { Refresh(); }

// The order matters: each resolution is settled before its list is measured against it. A list of
// the wrong length is cleared and then refilled by the same path as an empty one, so both arrays
// fit their dimensions on return.
void Terrain::Validate() {
  auto fix = [](float v, float lo, float hi) {
    // NaN and both infinities become lo. The finite test is needed because clamp lets NaN through:
    // its comparisons with NaN are all false.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
  };
  // x and z stay above zero because the samplers divide by them; a y of 0 is allowed and gives
  // level ground.
  size = {std::isfinite(size.x) ? std::max(size.x, 1e-3f) : 1.0f,
          std::isfinite(size.y) ? std::max(size.y, 0.0f) : 0.0f,
          std::isfinite(size.z) ? std::max(size.z, 1e-3f) : 1.0f};
  if (heightmapResolution < 2 || heightmapResolution > 4097) {
    Debug::LogError("Terrain " + name() + ": heightmapResolution " +
                    std::to_string(heightmapResolution) + " is out of range 2..4097; using 33");
    heightmapResolution = 33;
    heights.clear();
  }
  size_t samples =
      static_cast<size_t>(heightmapResolution) * static_cast<size_t>(heightmapResolution);
  if (!heights.empty() && heights.size() != samples) {
    Debug::LogError("Terrain " + name() + ": " + std::to_string(heights.size()) +
                    " heights for a resolution of " + std::to_string(heightmapResolution) +
                    " (needs " + std::to_string(samples) + "); the terrain is flat");
    heights.clear();
  }
  // Generated noise is stored in the list itself, so a later Refresh finds it filled and keeps it.
  // To get new noise after changing heightNoise, clear heights first.
  if (heights.empty()) {
    heights.assign(samples, 0.0f);
    const TerrainNoise& n = heightNoise;
    if (n.amplitude > 0 && n.wavelength > 0) {
      int octaves = std::clamp(n.octaves, 1, 8);
      // One step fewer than samples, so the last sample lies on the far edge: with 33 samples,
      // size.x 100 and wavelength 50, x = 32 gives 32/32 * 100 / 50 = 2 noise units.
      float step = 1.0f / static_cast<float>(heightmapResolution - 1);
      for (int z = 0; z < heightmapResolution; ++z)
        for (int x = 0; x < heightmapResolution; ++x) {
          float wx = static_cast<float>(x) * step * size.x / n.wavelength + n.offset.x;
          // The offset's y component shifts the pattern along the world z axis.
          float wz = static_cast<float>(z) * step * size.z / n.wavelength + n.offset.y;
          float h = 0, amplitude = 1, total = 0, frequency = 1;
          // Three octaves weigh 1, 0.5 and 0.25; dividing by their total of 1.75 keeps the sum in
          // the range of a single noise value.
          for (int o = 0; o < octaves; ++o) {
            h += Mathf::PerlinNoise(wx * frequency, wz * frequency) * amplitude;
            total += amplitude;
            amplitude *= 0.5f;
            frequency *= 2;
          }
          heights[static_cast<size_t>(z * heightmapResolution + x)] = h / total * n.amplitude;
        }
    }
  }
  // Covers supplied and generated heights alike; noise with an amplitude above 1 is cut off flat
  // at 1.
  for (float& h : heights) h = fix(h, 0, 1);

  if (alphamapWidth < 1 || alphamapHeight < 1) {
    Debug::LogError("Terrain " + name() + ": alphamap size " + std::to_string(alphamapWidth) + "x" +
                    std::to_string(alphamapHeight) + " is out of range; using 1x1");
    alphamapWidth = alphamapHeight = 1;
    alphamap.clear();
  }
  // Widened before multiplying: the map's sides have no upper limit here, so an int product could
  // overflow.
  size_t cells = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight);
  size_t wanted = cells * static_cast<size_t>(alphamapLayers());
  if (!alphamap.empty() && alphamap.size() != wanted) {
    Debug::LogError("Terrain " + name() + ": " + std::to_string(alphamap.size()) +
                    " layer weights for " + std::to_string(cells) + " cells of " +
                    std::to_string(alphamapLayers()) + " layers (needs " + std::to_string(wanted) +
                    "); using layer 0 everywhere");
    alphamap.clear();
  }
  if (alphamap.empty()) {
    alphamap.assign(wanted, 0.0f);
    // Sets the first weight of each cell: with 3 layers that is index 0, 3, 6 and so on.
    for (size_t c = 0; c < cells; ++c) alphamap[c * static_cast<size_t>(alphamapLayers())] = 1;
  }
  for (float& w : alphamap) w = fix(w, 0, 1);
}

// The version rises even when no field changed, so each call makes the terrain's colliders
// rebuild. It moves last, after the data has been repaired.
void Terrain::Refresh() {
  Validate();
  ++_version;
}

void Terrain::SetHeights(int resolution, std::vector<float> values01) {
  heightmapResolution = resolution;
  heights = std::move(values01);
  Refresh();
}

void Terrain::SetAlphamap(int width, int height, std::vector<float> weights) {
  alphamapWidth = width;
  alphamapHeight = height;
  alphamap = std::move(weights);
  Refresh();
}

// Heights are fractions of size.y, so a new size stretches the ground without touching the list: a
// sample of 0.5 stands at 5 m for a y of 10 and at 10 m for 20.
void Terrain::SetSize(const Vector3& worldSize) {
  size = worldSize;
  Refresh();
}

float Terrain::GetHeight(int x, int z) const {
  int res = heightmapResolution;
  if (res < 2 || heights.size() != static_cast<size_t>(res) * static_cast<size_t>(res)) return 0;
  x = std::clamp(x, 0, res - 1);
  z = std::clamp(z, 0, res - 1);
  return heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)] *
         size.y;
}

float Terrain::SampleHeight(const Vector3& worldPos) const {
  Vector3 p = transform()->position();
  int res = heightmapResolution;
  // Written as !(x > 0) so that a NaN size is caught too.
  if (res < 2 || !(size.x > 0) || !(size.z > 0)) return p.y;
  float cells = static_cast<float>(res - 1);
  float gx = std::clamp((worldPos.x - p.x) / size.x * cells, 0.0f, cells);
  float gz = std::clamp((worldPos.z - p.z) / size.z * cells, 0.0f, cells);
  // NaN passes through clamp, and converting it to int below would be undefined.
  if (std::isnan(gx)) gx = 0;
  if (std::isnan(gz)) gz = 0;
  // On the far edge gx equals res - 1. Stopping at res - 2 keeps ix + 1 a real sample; with 33
  // samples, gx = 32 gives ix = 31 and fx = 1.
  int ix = std::min(static_cast<int>(gx), res - 2);
  int iz = std::min(static_cast<int>(gz), res - 2);
  float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
  // Each grid square splits along its diagonal from (x + 1, z) to (x, z + 1), as in the
  // height-field collider.
  float h00 = GetHeight(ix, iz), h10 = GetHeight(ix + 1, iz);
  float h01 = GetHeight(ix, iz + 1), h11 = GetHeight(ix + 1, iz + 1);
  // Each half extends a plane from its own corner, and both agree on the diagonal. With h00 = 0,
  // h10 = 1, h01 = 2, h11 = 5 and fx = fz = 0.75, the second half applies: 5 - 3 * 0.25 - 4 * 0.25
  // = 3.25.
  float h = fx + fz <= 1 ? h00 + (h10 - h00) * fx + (h01 - h00) * fz
                         : h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
  return p.y + h;
}

void Terrain::WorldToAlphamapCell(const Vector3& worldPos, int& x, int& z) const {
  Vector3 p = transform()->position();
  auto cell = [](float offset, float extent, int count) {
    float f = extent > 0 ? offset / extent * static_cast<float>(count) : 0;
    if (!std::isfinite(f)) f = f > 0 ? static_cast<float>(count) : 0;
    // Limits the value before the cast, since converting a float beyond int's range is undefined.
    // For 16 cells over 100 m, an offset of 50 gives cell 8, and 100 gives 16, which the next line
    // pulls back to 15.
    f = std::clamp(f, -1.0f, static_cast<float>(count));
    return std::clamp(static_cast<int>(f), 0, count - 1);  // truncation towards zero
  };
  x = cell(worldPos.x - p.x, size.x, alphamapWidth);
  z = cell(worldPos.z - p.z, size.z, alphamapHeight);
}

// Weights of one cell lie next to each other: with 16 cells per row and 3 layers, cell (2, 1)
// starts at (1 * 16 + 2) * 3 = 54. On false, base is left untouched.
bool Terrain::CellBase(int x, int z, size_t& base) const {
  int layerCount = alphamapLayers();
  if (alphamapWidth < 1 || alphamapHeight < 1) return false;
  size_t cells = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight);
  if (alphamap.size() != cells * static_cast<size_t>(layerCount)) return false;
  x = std::clamp(x, 0, alphamapWidth - 1);
  z = std::clamp(z, 0, alphamapHeight - 1);
  base = (static_cast<size_t>(z) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) *
         static_cast<size_t>(layerCount);
  return true;
}

int Terrain::GetAlphamapCell(int x, int z, std::span<float> out) const {
  // The smaller count bounds the write; slots of out beyond the layer count keep their old
  // contents.
  int n = std::min(alphamapLayers(), static_cast<int>(out.size()));
  size_t base = 0;
  bool valid = CellBase(x, z, base);
  for (int i = 0; i < n; ++i) {
    // Unchecked data reads as layer 0 everywhere.
    out[static_cast<size_t>(i)] =
        valid ? alphamap[base + static_cast<size_t>(i)] : (i == 0 ? 1.0f : 0.0f);
  }
  return n;
}

void Terrain::GetAlphamapCell(int x, int z, std::vector<float>& weights) const {
  weights.resize(static_cast<size_t>(alphamapLayers()));
  GetAlphamapCell(x, z, std::span<float>(weights));
}

int Terrain::DominantLayer(const Vector3& worldPos) const {
  int x = 0, z = 0;
  WorldToAlphamapCell(worldPos, x, z);
  size_t base = 0;
  if (!CellBase(x, z, base)) return 0;
  int best = 0;
  float bestWeight = 0;
  for (int i = 0; i < alphamapLayers(); ++i) {
    float w = alphamap[base + static_cast<size_t>(i)];
    if (w > bestWeight) {
      bestWeight = w;
      best = i;
    }
  }
  return best;
}

}  // namespace apex
