// Samples the route, builds the track meshes and gives each surface its static collider.
#include "world/track_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/core/debug.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/graphics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "world/ground_textures.h"
#include "world/track_layout.h"

namespace apex {
namespace {

constexpr const char* kGeometryName = "Geometry";

int LayerOr(std::string_view name, int fallback) {
  int layer = Layers::NameToLayer(name);
  if (layer >= 0) return layer;
  Debug::LogWarning("TrackBuilder: no layer \"" + std::string(name) + "\", using layer " +
                    std::to_string(fallback));
  return fallback;
}

std::string MaterialName(const std::shared_ptr<PhysicsMaterial>& material) {
  return material ? material->name : std::string();
}

/// A plain lit look for a surface, by its physics material's name; vertex colours (the kerb
/// stripes) multiply it.
Color LookColor(TrackGeometry::PartKind kind, const std::string& surface) {
  if (kind == TrackGeometry::PartKind::Kerbs) return Color::white();
  if (kind == TrackGeometry::PartKind::Barriers) return {0.78f, 0.78f, 0.8f};
  if (surface == "Asphalt") return {0.2f, 0.2f, 0.22f};
  if (surface == "Grass") return {0.24f, 0.46f, 0.17f};
  if (surface == "Mud") return {0.38f, 0.27f, 0.16f};
  if (surface == "Dirt") return {0.55f, 0.42f, 0.28f};
  return {0.6f, 0.6f, 0.6f};
}

/// Side of the square cells the track's collision meshes are cut into, world units.
constexpr float kCollisionTile = 96;

/// Per vertex, the first vertex at exactly its place (bit for bit). The drawn mesh repeats the
/// corners its faces share, for the faces' own normals and texture coordinates; a collision
/// mesh needs each place once, and its triangles stay exactly the same.
std::vector<uint32_t> FirstAtSamePlace(const std::vector<Vector3>& v) {
  struct Place {
    uint32_t x, y, z;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    size_t operator()(const Place& p) const {
      uint64_t h = p.x * 0x9E3779B97F4A7C15ull;
      h = (h ^ p.y) * 0xC2B2AE3D27D4EB4Full;
      h = (h ^ p.z) * 0x165667B19E3779F9ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  std::unordered_map<Place, uint32_t, PlaceHash> first;
  first.reserve(v.size());
  std::vector<uint32_t> canonical(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    Place place{std::bit_cast<uint32_t>(v[i].x), std::bit_cast<uint32_t>(v[i].y),
                std::bit_cast<uint32_t>(v[i].z)};
    canonical[i] = first.try_emplace(place, static_cast<uint32_t>(i)).first->second;
  }
  return canonical;
}

/// The mesh's triangles sorted into square cells by their centre, one mesh of its own per cell,
/// cells in (z, x) order and triangles in their original order. A ray or a contact query then
/// walks the small tree of the one or two cells it reaches instead of the whole track's.
std::vector<std::shared_ptr<Mesh>> CollisionTiles(const Mesh& mesh, const std::string& name) {
  std::map<std::pair<int, int>, std::shared_ptr<Mesh>> cells;
  const std::vector<Vector3>& v = mesh.vertices;
  const auto count = static_cast<uint32_t>(v.size());
  const std::vector<uint32_t> canonical = FirstAtSamePlace(v);
  // Per place: the tile that took it last and its index there. A place is copied once per tile
  // that uses it (the track's quads follow each other along the route, and so do their uses of
  // the places they share).
  std::vector<const Mesh*> lastTile(count, nullptr);
  std::vector<uint32_t> indexInTile(count, 0);
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const uint32_t* corner = &mesh.triangles[t];
    if (corner[0] >= count || corner[1] >= count || corner[2] >= count) continue;
    Vector3 centre = (v[corner[0]] + v[corner[1]] + v[corner[2]]) / 3.0f;
    std::pair<int, int> key{static_cast<int>(std::floor(centre.z / kCollisionTile)),
                            static_cast<int>(std::floor(centre.x / kCollisionTile))};
    std::shared_ptr<Mesh>& tile = cells[key];
    if (!tile) tile = std::make_shared<Mesh>();
    for (int k = 0; k < 3; ++k) {
      uint32_t source = canonical[corner[k]];
      if (lastTile[source] != tile.get()) {
        lastTile[source] = tile.get();
        indexInTile[source] = static_cast<uint32_t>(tile->vertices.size());
        tile->vertices.push_back(v[source]);
      }
      tile->triangles.push_back(indexInTile[source]);
    }
  }
  std::vector<std::shared_ptr<Mesh>> tiles;
  tiles.reserve(cells.size());
  for (auto& [key, tile] : cells) {
    tile->name = name + " tile " + std::to_string(tiles.size());
    tile->vertices.shrink_to_fit();
    tile->triangles.shrink_to_fit();
    tile->MarkChanged();
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

/// Where no frame is drawn, a part that collides through tiles of its own, or not at all (the
/// barriers, whose blocks collide), keeps no copy of its shape.
void ReleaseShape(Mesh& mesh) {
  std::vector<Vector3>().swap(mesh.vertices);
  std::vector<uint32_t>().swap(mesh.triangles);
  mesh.MarkChanged();
}

}  // namespace

void TrackBuilder::Reflect(TypeBuilder<TrackBuilder>& t) {
  t.Field("circuit", &TrackBuilder::circuit)
      .Field("roadWidth", &TrackBuilder::roadWidth, {1, 100})
      .Field("kerbWidth", &TrackBuilder::kerbWidth, {0, 20})
      .Field("kerbHeight", &TrackBuilder::kerbHeight, {-2, 2})
      .Field("runoffWidth", &TrackBuilder::runoffWidth, {0, 200})
      .Field("barrierHeight", &TrackBuilder::barrierHeight, {-20, 20})
      .Field("barrierThickness", &TrackBuilder::barrierThickness, {0.01, 20})
      .Field("embankmentSlope", &TrackBuilder::embankmentSlope, {0, 20})
      .Field("sampleSpacing", &TrackBuilder::sampleSpacing, {0.25, 50})
      .Field("groundPlane", &TrackBuilder::groundPlane)
      .Field("groundDepth", &TrackBuilder::groundDepth, {0, 100})
      .Field("groundMargin", &TrackBuilder::groundMargin, {0, 2000})
      .Field("roadMaterial", &TrackBuilder::roadMaterial)
      .Field("kerbMaterial", &TrackBuilder::kerbMaterial)
      .Field("runoffMaterial", &TrackBuilder::runoffMaterial)
      .Field("barrierMaterial", &TrackBuilder::barrierMaterial)
      .Field("groundMaterial", &TrackBuilder::groundMaterial)
      .Field("stretches", &TrackBuilder::stretches, {0, 0, TrackLayout::kMaxMarkers});
}

// On a loaded scene every Awake has run by now, so the route's nodes exist whichever object
// came first in the file; the first physics step is still a frame away.
void TrackBuilder::OnEnable() { Build(); }

bool TrackBuilder::Build() {
  if (_built) return !meshes.empty();
  _built = true;

  WaypointCircuit* route = circuit ? circuit.get() : FindObjectOfType<WaypointCircuit>();
  if (!route) {
    Debug::LogError("TrackBuilder: no WaypointCircuit to build the track \"" + name() + "\" from");
    return false;
  }
  if (route->distances.size() < 2 && route->Waypoints().size() >= 2)
    route->CachePositionsAndDistances();
  const float length = route->distances.empty() ? 0.0f : route->distances.back();
  if (!(length > 0)) {
    Debug::LogError("TrackBuilder: the route \"" + route->name() +
                    "\" has no length; the track \"" + name() + "\" is not built");
    return false;
  }
  // Route nodes placed by hand (not through a TrackLayout's checked points) meet the same limit,
  // so the cross-sections, meshes and terrain stay bounded.
  if (length > TrackLayout::kMaxRouteLength) {
    Debug::LogError("TrackBuilder: the route \"" + route->name() + "\" is " +
                    std::to_string(std::lround(length)) + " long, more than " +
                    reflection::NumberText(TrackLayout::kMaxRouteLength) + "; the track \"" +
                    name() + "\" is not built");
    return false;
  }

  // Cross-sections at even route distances; the last one joins the first.
  const float spacing = std::clamp(sampleSpacing, 0.25f, 50.0f);
  const int count = std::max(3, static_cast<int>(std::lround(length / spacing)));
  _samples.clear();
  _samples.reserve(static_cast<size_t>(count));
  float lowest = Mathf::Infinity;
  for (int k = 0; k < count; ++k) {
    float d = length * static_cast<float>(k) / static_cast<float>(count);
    WaypointCircuit::RoutePoint p = route->GetRoutePoint(d);
    _samples.push_back(TrackGeometry::MakeSample(p.position, p.direction, d));
    lowest = std::min(lowest, p.position.y);
  }

  // Surfaces: the track's own first, then those the stretches bring in, without repeats.
  std::vector<std::shared_ptr<PhysicsMaterial>> surfaces;
  auto surfaceIndex = [&](const std::shared_ptr<PhysicsMaterial>& m) {
    auto at = std::find(surfaces.begin(), surfaces.end(), m);
    if (at != surfaces.end()) return static_cast<int>(at - surfaces.begin());
    surfaces.push_back(m);
    return static_cast<int>(surfaces.size()) - 1;
  };
  const int road = surfaceIndex(roadMaterial);
  const int runoff = surfaceIndex(runoffMaterial);
  std::vector<SegmentStyle>& styles = _styles;
  styles.assign(_samples.size(), SegmentStyle{});
  for (size_t k = 0; k < _samples.size(); ++k) {
    float fraction = (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
    SegmentStyle& s = styles[k];
    s.roadSurface = road;
    s.runoffSurface = runoff;
    for (const TrackStretch& stretch : stretches) {
      if (!stretch.Contains(fraction)) continue;
      s.roadSurface = stretch.surface ? surfaceIndex(stretch.surface) : road;
      s.runoffSurface = stretch.runoff ? surfaceIndex(stretch.runoff) : runoff;
      s.kerbs = stretch.kerbs;
      s.barriers = stretch.barriers;
      s.paved = stretch.paved;
    }
  }

  TrackGeometry::Profile profile;
  profile.roadWidth = std::max(roadWidth, 1.0f);
  profile.kerbWidth = kerbWidth;
  profile.kerbHeight = kerbHeight;
  profile.runoffWidth = runoffWidth;
  profile.barrierHeight = barrierHeight;
  profile.barrierThickness = barrierThickness;
  profile.embankmentSlope = embankmentSlope;
  profile.groundHeight = lowest - std::max(groundDepth, 0.0f);
  profile.groundMargin = groundMargin;
  profile.groundPlane = groundPlane;
  profile.embankments = groundPlane;
  profile.drawn = Graphics::active;
  TrackGeometry::Output geometry = TrackGeometry::Build(_samples, styles, profile);

  Scene* scene = gameObject()->scene();
  SceneObject* holder = SceneObject::CreateIn(*scene, kGeometryName, transform(), true);
  Transform* frame = holder->transform();
  const int groundLayer = LayerOr("Ground", Layers::kDefault);
  meshes.clear();

  for (const TrackGeometry::Part& part : geometry.parts) {
    std::shared_ptr<PhysicsMaterial> material;
    switch (part.kind) {
      case TrackGeometry::PartKind::Road:
      case TrackGeometry::PartKind::RunOff:
        material = surfaces[static_cast<size_t>(part.surface)];
        break;
      case TrackGeometry::PartKind::Kerbs:
        material = kerbMaterial ? kerbMaterial : roadMaterial;
        break;
      case TrackGeometry::PartKind::Barriers:
        material = barrierMaterial;
        break;
      case TrackGeometry::PartKind::Embankment:
      case TrackGeometry::PartKind::Ground:
        material = groundMaterial;
        break;
    }
    std::string partName = TrackGeometry::KindName(part.kind);
    if (part.surface >= 0) partName += " (" + MaterialName(material) + ")";

    // The vertices are world positions; keep them so even under a moved track object.
    Mesh& mesh = *part.mesh;
    for (Vector3& v : mesh.vertices) v = frame->InverseTransformPoint(v);
    for (Vector3& n : mesh.normals) n = frame->InverseTransformDirection(n);
    mesh.name = partName;
    mesh.MarkChanged();

    SceneObject* object = SceneObject::CreateIn(*scene, partName, frame, false);
    object->AddComponent<MeshFilter>()->mesh = part.mesh;
    auto look = std::make_shared<Material>("Standard");
    look->name = partName;
    look->color = LookColor(part.kind, MaterialName(material));
    // A surface grain only where frames are drawn; the texture's own colour replaces the plain
    // one (the road keeps its dark tone, kerb stripes their vertex colours).
    if (Graphics::active && part.kind != TrackGeometry::PartKind::Kerbs) {
      const bool barrier = part.kind == TrackGeometry::PartKind::Barriers;
      const std::string surface = barrier ? std::string("Concrete") : MaterialName(material);
      look->mainTexture = GroundTextures::Get(surface);
      look->color = part.kind == TrackGeometry::PartKind::Road && surface == "Asphalt"
                        ? Color{0.72f, 0.72f, 0.74f, 1}
                        : Color::white();
      look->SetFloat("_TextureVariation", 0.5f);
    }
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(look);
    // Barriers collide as solid blocks (below); their mesh is only drawn. The road, kerbs,
    // run-offs and embankments collide through tiles of their mesh, children of the drawn object.
    if (part.kind != TrackGeometry::PartKind::Barriers) {
      object->SetLayer(groundLayer);
      // The ground's few large triangles make a shallow tree as they are.
      std::vector<std::shared_ptr<Mesh>> tiles;
      if (part.kind != TrackGeometry::PartKind::Ground) tiles = CollisionTiles(mesh, partName);
      if (tiles.size() <= 1) tiles.assign(1, part.mesh);
      for (size_t k = 0; k < tiles.size(); ++k) {
        // Tiles bear their part's name: what a ray or a wheel meets is still "Road (Asphalt)".
        SceneObject* owner =
            tiles.size() == 1 ? object
                              : SceneObject::CreateIn(*scene, partName, object->transform(), true);
        owner->SetLayer(groundLayer);
        auto* collider = owner->AddComponent<MeshCollider>();
        collider->sharedMesh = tiles[k];
        collider->sharedMaterial = material;
      }
      if (!Graphics::active && tiles.size() > 1) ReleaseShape(mesh);
    } else if (!Graphics::active) {
      ReleaseShape(mesh);
    }
    object->SetActive(true);
    meshes.push_back({partName, MaterialName(material), part.mesh, Ref<SceneObject>(object)});
  }

  if (!geometry.barrierBoxes.empty()) {
    SceneObject* blocks = SceneObject::CreateIn(*scene, "Barrier Blocks", frame, true);
    int index = 0;
    for (const TrackGeometry::BarrierBox& box : geometry.barrierBoxes) {
      SceneObject* block = SceneObject::CreateIn(*scene, "Block " + std::to_string(index++),
                                                 blocks->transform(), false);
      block->SetLayer(Layers::kDefault);
      block->transform()->SetPositionAndRotation(box.center, box.rotation);
      auto* collider = block->AddComponent<BoxCollider>();
      collider->size = box.size;
      collider->sharedMaterial = barrierMaterial;
      block->SetActive(true);
    }
  }
  return !meshes.empty();
}

}  // namespace apex
