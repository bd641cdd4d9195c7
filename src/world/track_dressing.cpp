// The track's dressing: painted lines along the route's cross-sections, the gantry and stands as
// boxes in a frame facing the road, tyre stacks on the outside of bends and a seeded scatter of
// trees away from the track, each kind gathered into vertex-coloured meshes, one per square of
// ground it covers, so what is out of view or far away is not drawn.
#include "world/track_dressing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/physics/terrain.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "world/track_geometry.h"

namespace apex {
namespace {

/// A small random stream of its own (xorshift), so the scatter never draws on the game's.
class Scatter {
 public:
  explicit Scatter(int seed) : _s(static_cast<uint32_t>(seed) * 2654435761u + 0x9e3779b9u) {
    if (_s == 0) _s = 1;
  }
  float Next() {
    _s ^= _s << 13;
    _s ^= _s >> 17;
    _s ^= _s << 5;
    return static_cast<float>(_s & 0xffffffu) / 16777216.0f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }

 private:
  uint32_t _s;
};

Color Shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, 1}; }

/// Edge of the ground squares the scenery is cut into, metres: small enough that the view and a
/// draw distance leave most of a track out, large enough that a frame draws few meshes.
constexpr float kChunkSize = 150;
/// How far the mirrors reach at the middle graphics level, metres.
constexpr float kMediumReflectionDistance = 150;

/// Cuts `mesh` into one mesh per `size` x `size` square of ground, each triangle going with the
/// square under its middle; the pieces come in square order (west to east, then south to north).
std::vector<std::shared_ptr<Mesh>> SplitIntoSquares(const Mesh& mesh, float size) {
  std::map<std::pair<int, int>, std::vector<uint32_t>> squares;
  const size_t count = mesh.triangles.size() / 3;
  for (size_t t = 0; t < count; ++t) {
    const Vector3 middle =
        (mesh.vertices[mesh.triangles[t * 3]] + mesh.vertices[mesh.triangles[t * 3 + 1]] +
         mesh.vertices[mesh.triangles[t * 3 + 2]]) /
        3.0f;
    squares[{static_cast<int>(std::floor(middle.x / size)),
             static_cast<int>(std::floor(middle.z / size))}]
        .push_back(static_cast<uint32_t>(t));
  }
  std::vector<std::shared_ptr<Mesh>> pieces;
  std::vector<uint32_t> remap(mesh.vertices.size(), UINT32_MAX);
  const bool normals = mesh.normals.size() == mesh.vertices.size();
  const bool uv = mesh.uv.size() == mesh.vertices.size();
  const bool colors = mesh.colors.size() == mesh.vertices.size();
  for (const auto& [square, triangles] : squares) {
    auto piece = std::make_shared<Mesh>();
    for (uint32_t t : triangles)
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = mesh.triangles[t * 3 + static_cast<uint32_t>(k)];
        if (remap[v] == UINT32_MAX) {
          remap[v] = static_cast<uint32_t>(piece->vertices.size());
          piece->vertices.push_back(mesh.vertices[v]);
          if (normals) piece->normals.push_back(mesh.normals[v]);
          if (uv) piece->uv.push_back(mesh.uv[v]);
          if (colors) piece->colors.push_back(mesh.colors[v]);
        }
        piece->triangles.push_back(remap[v]);
      }
    for (uint32_t t : triangles)
      for (int k = 0; k < 3; ++k)
        remap[mesh.triangles[t * 3 + static_cast<uint32_t>(k)]] = UINT32_MAX;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

/// The place and frame along the route: sample index, position and its horizontal axes.
struct Frame {
  size_t index = 0;
  Vector3 position, forward, right;
};

}  // namespace

void TrackDressing::Reflect(TypeBuilder<TrackDressing>& t) {
  t.Field("track", &TrackDressing::track)
      .Field("finishLine", &TrackDressing::finishLine)
      .Field("markings", &TrackDressing::markings)
      .Field("lineWidth", &TrackDressing::lineWidth)
      .Field("dashLength", &TrackDressing::dashLength)
      .Field("gantry", &TrackDressing::gantry)
      .Field("grandstands", &TrackDressing::grandstands)
      .Field("tyreWalls", &TrackDressing::tyreWalls)
      .Field("tyreWallRadius", &TrackDressing::tyreWallRadius)
      .Field("treeCount", &TrackDressing::treeCount)
      .Field("treeNear", &TrackDressing::treeNear)
      .Field("treeFar", &TrackDressing::treeFar)
      .Field("seed", &TrackDressing::seed)
      .Field("wetPatches", &TrackDressing::wetPatches);
}

void TrackDressing::Start() {
  if (Graphics::active) Dress();
}

void TrackDressing::Update() {
  if (!_dressed && Graphics::active) Dress();
  UpdateReflectionQuality();
}

void TrackDressing::UpdateReflectionQuality() {
  const int level = QualitySettings::GetQualityLevel();
  if (level == _mirrorLevel || _mirrors.empty()) return;
  _mirrorLevel = level;
  const ReflectionQuality quality = level <= 0   ? ReflectionQuality::Low
                                    : level == 1 ? ReflectionQuality::Medium
                                                 : ReflectionQuality::High;
  // The lowest level draws no reflection at all (the pools stay dark and glossy); the middle
  // one mirrors only what is near.
  for (const Ref<Reflection>& mirror : _mirrors)
    if (Reflection* r = mirror.get()) {
      r->reflectionQuality = quality;
      r->reflectionDistance = level == 1 ? kMediumReflectionDistance : 0;
      r->SetEnabled(level > 0);
    }
}

bool TrackDressing::Dress() {
  if (_dressed) return true;
  TrackBuilder* builder = track.get();
  if (!builder) builder = GetComponent<TrackBuilder>();
  if (!builder) {
    Debug::LogError("TrackDressing: no TrackBuilder to dress on \"" + name() + "\"");
    return false;
  }
  builder->Build();
  const std::vector<RouteSample>& samples = builder->samples();
  const std::vector<SegmentStyle>& styles = builder->styles();
  const size_t n = samples.size();
  if (n < 3 || styles.size() != n) return false;
  _dressed = true;

  const float halfRoad = std::max(builder->roadWidth, 0.1f) * 0.5f;
  const float kerbEdge = halfRoad + std::max(builder->kerbWidth, 0.0f);
  const float barrierFace = kerbEdge + std::max(builder->runoffWidth, 0.0f);
  const float barrierOuter = barrierFace + std::max(builder->barrierThickness, 0.0f);
  const float lapLength = samples.back().distance +
                          Vector3::Distance(samples.back().position, samples.front().position);
  std::vector<float> limitLeft, limitRight;
  TrackGeometry::InnerLimits(samples, barrierOuter + 40, limitLeft, limitRight);

  float lowest = samples[0].position.y;
  for (const RouteSample& s : samples) lowest = std::min(lowest, s.position.y);
  const Terrain* terrain = Terrain::activeTerrain();
  const float groundY = lowest - builder->groundDepth;
  auto groundAt = [&](const Vector3& p, float fallback) {
    if (terrain) return terrain->SampleHeight(p);
    return builder->groundPlane ? groundY : fallback;
  };
  // Whether a segment's road is the track's own (asphalt) surface rather than a stretch of
  // another one (gravel, dirt), which gets no paint.
  auto ownRoad = [&](size_t i) {
    if (!styles[i].paved) return false;
    const float f = lapLength > 0 ? samples[i].distance / lapLength : 0;
    for (const TrackStretch& s : builder->stretches)
      if (s.Contains(f) && (!s.paved || s.surface)) return false;
    return true;
  };
  auto frameAt = [&](size_t i) {
    return Frame{i, samples[i].position, samples[i].forward, samples[i].right};
  };
  auto nearest = [&](const Vector3& p) {
    size_t best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < n; ++i) {
      Vector3 d = samples[i].position - p;
      d.y = 0;
      if (d.sqrMagnitude() < bestD) bestD = d.sqrMagnitude(), best = i;
    }
    return best;
  };
  auto atFraction = [&](float f) {
    f = f - std::floor(f);
    size_t best = 0;
    for (size_t i = 0; i < n; ++i)
      if (samples[i].distance <= f * lapLength) best = i;
    return best;
  };

  // Everything hangs under one object of its own, kept at the world's origin: the meshes are
  // made in world space.
  SceneObject* holder = SceneObject::CreateIn(*gameObject()->scene(), "Dressing", transform(), true);
  holder->transform()->SetPosition(Vector3::zero());
  holder->transform()->SetRotation(Quaternion::identity());
  auto material = std::make_shared<Material>("Standard");
  material->name = "Track dressing";
  material->SetFloat("_Glossiness", 0.15f);
  // Each kind goes in as one object per square of ground it covers, all of the kind's name.
  auto emit = [&](const char* objectName, std::shared_ptr<Mesh> whole, bool shadows) {
    if (whole->vertices.empty()) return;
    for (std::shared_ptr<Mesh>& mesh : SplitIntoSquares(*whole, kChunkSize)) {
      mesh->name = objectName;
      mesh->MarkChanged();
      SceneObject* o =
          SceneObject::CreateIn(*holder->scene(), objectName, holder->transform(), false);
      o->AddComponent<MeshFilter>()->mesh = mesh;
      auto* r = o->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(material);
      if (!shadows) r->shadowCastingMode = ShadowCastingMode::Off;
      o->SetActive(true);
      _meshes.push_back(std::move(mesh));
    }
  };

  const Color white{0.93f, 0.93f, 0.9f, 1};
  const Vector3 up = Vector3::up();

  // The finish: the sample nearest the finish line (the route's start without one), and the
  // point on the centre line level with it.
  Frame finish = frameAt(0);
  if (Transform* line = finishLine.get()) {
    finish = frameAt(nearest(line->position()));
    Vector3 off = line->position() - finish.position;
    finish.position += finish.forward * Vector3::Dot(off, finish.forward);
  }

  if (markings) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    b.SetColor(white);
    const float w = std::max(lineWidth, 0.02f);
    const float edge = halfRoad - 0.35f;
    auto strip = [&](size_t i, float offset) {
      const size_t j = (i + 1) % n;
      auto clampSide = [&](size_t k, float o) {
        float limit = (o < 0 ? limitLeft[k] : limitRight[k]) - 0.1f;
        return o < 0 ? -std::min(-o, limit) : std::min(o, limit);
      };
      float a = clampSide(i, offset - w / 2), c = clampSide(i, offset + w / 2);
      float a1 = clampSide(j, offset - w / 2), c1 = clampSide(j, offset + w / 2);
      const RouteSample& s = samples[i];
      const RouteSample& t = samples[j];
      const Vector3 rise = up * 0.012f;
      b.Quad(s.position + s.right * a + rise, s.position + s.right * c + rise,
             t.position + t.right * c1 + rise, t.position + t.right * a1 + rise, up);
    };
    const float period = std::max(dashLength, 0.5f) * 3;
    for (size_t i = 0; i < n; ++i) {
      if (!ownRoad(i)) continue;
      strip(i, -edge);
      strip(i, edge);
      if (std::fmod(samples[i].distance, period) < period / 3) strip(i, 0);
    }
    // The chequered finish line: two rows of squares across the road.
    const float square = 0.5f;
    const int across = static_cast<int>(std::floor(2 * halfRoad / square));
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < across; ++k) {
        b.SetColor((k + row) % 2 ? white : Color{0.05f, 0.05f, 0.06f, 1});
        float x0 = -halfRoad + k * square, x1 = x0 + square;
        float z0 = (row - 1) * square, z1 = z0 + square;
        Vector3 o = finish.position + up * 0.014f;
        b.Quad(o + finish.right * x0 + finish.forward * z0, o + finish.right * x1 + finish.forward * z0,
               o + finish.right * x1 + finish.forward * z1, o + finish.right * x0 + finish.forward * z1,
               up);
      }
    emit("Markings", mesh, false);
  }

  if (gantry) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    b.SetTransform(Matrix4x4::TRS(finish.position, Quaternion::LookRotation(finish.forward), Vector3::one()));
    const float span = kerbEdge + 1.2f;
    const float height = 6.5f;
    b.SetColor({0.82f, 0.83f, 0.85f, 1});
    for (float side : {-1.0f, 1.0f}) {
      b.Box({side * span, height / 2 - 0.5f, 0}, {0.7f, height + 1, 0.7f});
      b.Box({side * span, 0.1f, 0}, {1.4f, 0.4f, 1.4f});
    }
    b.SetColor({0.1f, 0.14f, 0.32f, 1});
    b.Box({0, height + 0.6f, 0}, {2 * span + 0.7f, 1.6f, 0.6f});
    // Chequered bands along both faces of the beam and a row of start lights.
    const float cell = 0.4f;
    for (float face : {-1.0f, 1.0f}) {
      const float z = face * 0.31f;
      for (int row = 0; row < 2; ++row)
        for (int k = 0; k < static_cast<int>(2 * span / cell); ++k) {
          b.SetColor((k + row) % 2 ? white : Color{0.04f, 0.04f, 0.05f, 1});
          float x0 = -span + k * cell, y0 = height - 0.15f + row * cell;
          Vector3 a{x0, y0, z}, c{x0 + cell, y0, z}, d{x0 + cell, y0 + cell, z}, e{x0, y0 + cell, z};
          b.Quad(a, c, d, e, {0, 0, face});
        }
      b.SetColor({0.9f, 0.1f, 0.08f, 1});
      for (int k = -2; k <= 2; ++k)
        b.Disc({k * 0.9f, height + 1.05f, face * 0.32f}, {0, 0, face}, 0.22f, 12);
    }
    emit("Gantry", mesh, true);
  }

  if (!grandstands.empty()) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    Scatter crowd(seed + 7);
    const Color shirts[6] = {{0.85f, 0.15f, 0.12f, 1}, {0.15f, 0.35f, 0.8f, 1},
                             {0.95f, 0.8f, 0.2f, 1},   {0.9f, 0.9f, 0.9f, 1},
                             {0.2f, 0.6f, 0.3f, 1},    {0.95f, 0.5f, 0.15f, 1}};
    for (const GrandstandSpot& spot : grandstands) {
      Frame f = frameAt(atFraction(spot.at));
      const float side = spot.side < 0 ? -1.0f : 1.0f;
      const int tiers = 6;
      const float tierDepth = 0.9f, tierRise = 0.55f;
      const float depth = tiers * tierDepth;
      Vector3 front = f.position + f.right * (side * (barrierOuter + 3));
      front.y = groundAt(front, f.position.y);
      // Local +z points at the track, +x along it.
      b.SetTransform(Matrix4x4::TRS(front, Quaternion::LookRotation(f.right * -side), Vector3::one()));
      const float len = std::clamp(spot.length, 8.0f, 200.0f);
      b.SetColor({0.6f, 0.6f, 0.62f, 1});
      for (int t = 0; t < tiers; ++t) {
        float h = (t + 1) * tierRise;
        b.Box({0, h / 2, -(t + 0.5f) * tierDepth}, {len, h, tierDepth});
      }
      const float top = tiers * tierRise;
      b.SetColor({0.82f, 0.82f, 0.84f, 1});
      b.Box({0, (top + 3.2f) / 2, -depth - 0.15f}, {len + 0.6f, top + 3.2f, 0.3f});
      for (float x : {-len / 2, len / 2}) b.Box({x, (top + 3.2f) / 2, -depth / 2}, {0.3f, top + 3.2f, depth});
      b.SetColor({0.15f, 0.2f, 0.4f, 1});
      b.Box({0, top + 3.3f, -depth / 2 + 0.6f}, {len + 1, 0.25f, depth + 1.6f});
      for (float x = -len / 2; x <= len / 2 + 0.01f; x += 8)
        b.Box({x, (top + 3.3f) / 2, 0.4f}, {0.25f, top + 3.3f, 0.25f});
      // Spectators: a body and a head on each seat that is taken.
      for (int t = 0; t < tiers; ++t)
        for (float x = -len / 2 + 0.5f; x < len / 2 - 0.3f; x += 0.65f) {
          if (crowd.Next() < 0.3f) continue;
          float seatY = (t + 1) * tierRise, z = -(t + 0.45f) * tierDepth;
          b.SetColor(shirts[static_cast<int>(crowd.Next() * 6) % 6]);
          b.Box({x, seatY + 0.3f, z}, {0.42f, 0.6f, 0.3f});
          b.SetColor({0.85f, 0.68f, 0.55f, 1});
          b.Box({x, seatY + 0.72f, z}, {0.2f, 0.22f, 0.2f});
        }
    }
    emit("Grandstands", mesh, true);
  }

  if (tyreWalls && builder->barrierHeight > 0) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    const size_t span = 3;
    int stack = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!styles[i].barriers || !styles[i].paved) continue;
      const RouteSample& before = samples[(i + n - span) % n];
      const RouteSample& after = samples[(i + span) % n];
      float turn = std::atan2(Vector3::Cross(before.forward, after.forward).y,
                              Vector3::Dot(before.forward, after.forward));
      float length = std::max(after.distance - before.distance, 0.1f);
      if (after.distance < before.distance) length = std::max(lapLength - before.distance + after.distance, 0.1f);
      if (std::fabs(turn) < 1e-4f || length / std::fabs(turn) > tyreWallRadius) continue;
      // A right turn (positive) throws vehicles to the left: the wall stands there.
      const float side = turn > 0 ? -1.0f : 1.0f;
      const float limit = side < 0 ? limitLeft[i] : limitRight[i];
      const float offset = std::min(barrierFace - 0.45f, limit - 0.5f);
      if (offset < kerbEdge + 0.5f) continue;
      const RouteSample& s = samples[i];
      const RouteSample& t = samples[(i + 1) % n];
      const float seg = Vector3::Distance(s.position, t.position);
      for (float d = 0; d < seg; d += 0.85f, ++stack) {
        float k = seg > 0 ? d / seg : 0;
        Vector3 p = Vector3::Lerp(s.position + s.right * (side * offset), t.position + t.right * (side * offset), k);
        b.SetColor({0.07f, 0.07f, 0.08f, 1});
        b.Cylinder(p, p + up * 0.75f, 0.4f, 0.4f, 9, false, true);
        b.SetColor(stack % 2 ? white : Color{0.8f, 0.1f, 0.08f, 1});
        b.Cylinder(p + up * 0.75f, p + up * 0.95f, 0.4f, 0.4f, 9, false, true);
      }
    }
    emit("Tyre Walls", mesh, true);
  }

  // Where the wet patches lie: the trees keep clear of them.
  struct WetArea {
    Vector3 middle;
    float radius;
  };
  std::vector<WetArea> wetAreas;
  for (const WetPatch& patch : wetPatches) {
    Frame f = frameAt(atFraction(patch.at));
    const float len = std::clamp(patch.length, 4.0f, 200.0f);
    const float wid = std::clamp(patch.width, 1.0f, 60.0f);
    wetAreas.push_back({f.position + f.right * patch.offset, 0.5f * std::hypot(len, wid)});
  }

  if (treeCount > 0) {
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder b(*mesh);
    Scatter rng(seed);
    const float clear = barrierOuter + std::max(treeNear, 0.0f);
    const float reach = std::max(treeFar, treeNear + 1);
    const int tries = treeCount * 6;
    int planted = 0;
    for (int k = 0; k < tries && planted < treeCount; ++k) {
      const size_t i = std::min(static_cast<size_t>(rng.Next() * n), n - 1);
      const float side = rng.Next() < 0.5f ? -1.0f : 1.0f;
      const RouteSample& s = samples[i];
      // Beyond the embankment where the road runs above the ground.
      float drop = std::max(s.position.y - groundAt(s.position, s.position.y), 0.0f);
      float offset = clear + drop / std::max(builder->embankmentSlope, 0.05f) +
                     rng.Range(0, reach - treeNear);
      Vector3 p = s.position + s.right * (side * offset) + s.forward * rng.Range(-3, 3);
      // Keep clear of every part of the route, not just the sample it was placed from.
      bool free = true;
      for (size_t j = 0; j < n && free; j += 2) {
        Vector3 d = samples[j].position - p;
        d.y = 0;
        if (d.sqrMagnitude() < clear * clear) free = false;
      }
      for (const WetArea& wet : wetAreas) {
        Vector3 d = wet.middle - p;
        d.y = 0;
        if (d.sqrMagnitude() < (wet.radius + 3) * (wet.radius + 3)) free = false;
      }
      const float size = rng.Range(0.8f, 1.5f);
      const float leafTone = rng.Range(0.75f, 1.1f);
      const bool conifer = rng.Next() < 0.4f;
      if (!free) continue;
      p.y = groundAt(p, s.position.y) - 0.1f;
      ++planted;
      b.SetColor({0.36f, 0.25f, 0.16f, 1});
      const float trunk = (conifer ? 1.4f : 2.2f) * size;
      b.Cylinder(p, p + up * trunk, 0.2f * size, 0.14f * size, 7, false, false);
      if (conifer) {
        b.SetColor(Shade({0.13f, 0.3f, 0.15f, 1}, leafTone));
        for (int tier = 0; tier < 3; ++tier) {
          float y0 = trunk * 0.6f + tier * 1.5f * size;
          float r = (2.0f - tier * 0.5f) * size;
          b.Cylinder(p + up * y0, p + up * (y0 + 2.4f * size), r, 0.05f, 9, true, false);
        }
      } else {
        b.SetColor(Shade({0.22f, 0.42f, 0.16f, 1}, leafTone));
        b.Ellipsoid(p + up * (trunk + 1.1f * size), Vector3{1.9f, 1.6f, 1.9f} * size, 10, 7);
        b.SetColor(Shade({0.26f, 0.47f, 0.18f, 1}, leafTone));
        b.Ellipsoid(p + up * (trunk + 1.9f * size) + Vector3{0.5f, 0, 0.3f} * size,
                    Vector3{1.2f, 1.1f, 1.2f} * size, 9, 6);
      }
    }
    emit("Trees", mesh, true);
  }

  // Wet patches: soft-edged pools on one flat plane just above the highest road point under
  // them, each patch one mirror on the water layer.
  const int waterLayer = Reflection::kNeverReflectedLayer;
  for (size_t w = 0; w < wetPatches.size(); ++w) {
    const WetPatch& patch = wetPatches[w];
    const float len = std::clamp(patch.length, 4.0f, 200.0f);
    const float wid = std::clamp(patch.width, 1.0f, 60.0f);
    const size_t centre = atFraction(patch.at);
    // Rows across the track every half metre along it, from the route's cross-sections.
    struct Row {
      float u;
      Vector3 position, right;
    };
    std::vector<Row> rows;
    const float step = 0.5f;
    auto sampleAt = [&](float u) {
      // Walk from the centre sample along the route by u metres (either way, wrapping).
      size_t i = centre;
      float left = u;
      while (left > 0) {
        const size_t j = (i + 1) % n;
        const float seg = Vector3::Distance(samples[i].position, samples[j].position);
        if (left <= seg || seg <= 0) {
          const float k = seg > 0 ? left / seg : 0;
          return Row{u, Vector3::Lerp(samples[i].position, samples[j].position, k),
                     Vector3::Lerp(samples[i].right, samples[j].right, k).normalized()};
        }
        left -= seg;
        i = j;
      }
      while (left < 0) {
        const size_t j = (i + n - 1) % n;
        const float seg = Vector3::Distance(samples[i].position, samples[j].position);
        if (-left <= seg || seg <= 0) {
          const float k = seg > 0 ? -left / seg : 0;
          return Row{u, Vector3::Lerp(samples[i].position, samples[j].position, k),
                     Vector3::Lerp(samples[i].right, samples[j].right, k).normalized()};
        }
        left += seg;
        i = j;
      }
      return Row{u, samples[i].position, samples[i].right};
    };
    for (float u = -len / 2; u <= len / 2 + 1e-3f; u += step) rows.push_back(sampleAt(u));
    float planeY = -1e30f;
    for (const Row& r : rows) planeY = std::max(planeY, r.position.y);
    planeY += 0.02f;

    // The pools: ellipses with wavy rims, scattered over the patch by its own seed.
    struct Pool {
      float u, v, ru, rv, phase1, phase2;
    };
    Scatter rng(seed * 31 + static_cast<int>(w) + 11);
    std::vector<Pool> pools;
    const int count = std::clamp(patch.puddles, 1, 40);
    for (int k = 0; k < count; ++k) {
      Pool pool;
      pool.ru = rng.Range(0.12f, 0.3f) * len;
      pool.rv = rng.Range(0.25f, 0.45f) * wid;
      pool.u = rng.Range(-len / 2 + pool.ru * 0.8f, len / 2 - pool.ru * 0.8f);
      pool.v = rng.Range(-wid / 2 + pool.rv * 0.8f, wid / 2 - pool.rv * 0.8f);
      pool.phase1 = rng.Range(0, 6.2832f);
      pool.phase2 = rng.Range(0, 6.2832f);
      pools.push_back(pool);
    }
    auto wetness = [&](float u, float v) {
      float best = 0;
      for (const Pool& pool : pools) {
        const float du = (u - pool.u) / pool.ru, dv = (v - pool.v) / pool.rv;
        const float angle = std::atan2(dv, du);
        const float rim = 1 + 0.18f * std::sin(3 * angle + pool.phase1) +
                          0.1f * std::sin(7 * angle + pool.phase2);
        const float d = std::sqrt(du * du + dv * dv) / rim;
        best = std::max(best, Mathf::Clamp01((1 - d) / 0.3f));
      }
      // Fade out towards the patch's own edges too.
      const float edgeU = Mathf::Clamp01((len / 2 - std::fabs(u)) / 1.5f);
      const float edgeV = Mathf::Clamp01((wid / 2 - std::fabs(v)) / 1.0f);
      const float a = best * edgeU * edgeV;
      return a * a * (3 - 2 * a);
    };

    auto mesh = std::make_shared<Mesh>();
    const int columns = std::max(2, static_cast<int>(std::ceil(wid / step)) + 1);
    const size_t base = 0;
    std::vector<float> alpha;
    for (const Row& r : rows)
      for (int c = 0; c < columns; ++c) {
        const float v = -wid / 2 + wid * static_cast<float>(c) / static_cast<float>(columns - 1);
        Vector3 p = r.position + r.right * (patch.offset + v);
        p.y = 0;  // the mesh lies in its object's plane
        mesh->vertices.push_back(p);
        mesh->normals.push_back(up);
        const float a = wetness(r.u, v);
        alpha.push_back(a);
        mesh->colors.push_back({1, 1, 1, a * 0.94f});
      }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      for (int c = 0; c + 1 < columns; ++c) {
        const auto i00 = static_cast<uint32_t>(base + r * columns + c);
        const auto i01 = i00 + 1;
        const auto i10 = static_cast<uint32_t>(i00 + columns);
        const auto i11 = i10 + 1;
        if (alpha[i00] + alpha[i01] + alpha[i10] + alpha[i11] < 0.01f) continue;
        // Clockwise seen from above: forward along the route, then right.
        mesh->triangles.insert(mesh->triangles.end(), {i00, i10, i11, i00, i11, i01});
      }
    if (mesh->triangles.empty()) continue;
    mesh->name = "Wet Patch";
    mesh->MarkChanged();

    SceneObject* o =
        SceneObject::CreateIn(*holder->scene(), "Wet Patch", holder->transform(), false);
    o->SetLayer(waterLayer);
    o->transform()->SetLocalPosition({0, planeY, 0});
    o->AddComponent<MeshFilter>()->mesh = mesh;
    auto* r = o->AddComponent<MeshRenderer>();
    auto water = std::make_shared<Material>("Reflective/Transparent");
    water->name = "Wet patch";
    water->color = {0.14f, 0.15f, 0.17f, 1};
    water->SetFloat("_Glossiness", 0.9f);
    water->SetFloat("_ReflectionStrength", 0.9f);
    water->SetFloat("_Ripple", 0.08f);  // standing water barely moves
    water->DeclareTexture("_ReflectionTex");
    r->SetSharedMaterial(water);
    r->shadowCastingMode = ShadowCastingMode::Off;
    _mirrors.push_back(o->AddComponent<Reflection>());
    o->SetActive(true);
    _meshes.push_back(mesh);
  }
  _mirrorLevel = -1;
  UpdateReflectionQuality();
  return true;
}

}  // namespace apex
