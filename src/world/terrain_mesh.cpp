// The terrain's drawn surface: one vertex per height sample, the collider's triangle split, and
// the layer weights packed four to a control texture.
#include "world/terrain_mesh.h"

#include <algorithm>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/physics/terrain.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture2d.h"
#include "world/ground_textures.h"

namespace apex {

void TerrainMesh::Reflect(TypeBuilder<TerrainMesh>& t) {
  t.Field("textureSize", &TerrainMesh::textureSize).Field("variation", &TerrainMesh::variation);
}

void TerrainMesh::Start() {
  if (Graphics::active) Rebuild();
}

void TerrainMesh::Update() {
  if (!Graphics::active) return;
  const Terrain* terrain = GetComponent<Terrain>();
  if (terrain && terrain->version() != _builtVersion) Rebuild();
}

bool TerrainMesh::Rebuild() {
  Terrain* terrain = GetComponent<Terrain>();
  if (!terrain) return false;
  _builtVersion = terrain->version();
  const int res = std::max(terrain->heightmapResolution, 2);
  const Vector3 size = terrain->size;
  const Vector3 origin = terrain->transform()->position();
  if (!_mesh) {
    _mesh = std::make_shared<Mesh>();
    _mesh->name = "Terrain " + name();
  }
  Mesh& m = *_mesh;
  m.Clear();
  const float cell = 1.0f / static_cast<float>(res - 1);
  m.vertices.reserve(static_cast<size_t>(res) * res);
  for (int z = 0; z < res; ++z)
    for (int x = 0; x < res; ++x)
      m.vertices.push_back({x * cell * size.x, terrain->GetHeight(x, z), z * cell * size.z});
  m.uv.reserve(m.vertices.size());
  for (int z = 0; z < res; ++z)
    for (int x = 0; x < res; ++x) m.uv.push_back({x * cell, z * cell});
  m.triangles.reserve(static_cast<size_t>(res - 1) * (res - 1) * 6);
  auto at = [res](int x, int z) { return static_cast<uint32_t>(z * res + x); };
  for (int z = 0; z + 1 < res; ++z)
    for (int x = 0; x + 1 < res; ++x) {
      // Split along (x + 1, z) - (x, z + 1), as the collider and SampleHeight do; both face up.
      m.triangles.insert(m.triangles.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      m.triangles.insert(m.triangles.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  m.RecalculateNormals();
  m.MarkChanged();
  // The mesh is in the object's space; the terrain spans from its position without rotation or
  // scale, so the object is kept that way.
  transform()->SetPosition(origin);
  transform()->SetRotation(Quaternion::identity());

  // Layer weights: up to four layers into the control texture's channels. The shader reads the
  // texture at v = (z - corner z) / size z, and v = 0 is the image's last row (images keep their
  // top row first), so the terrain's first row of cells goes to the last row of the image.
  const int layers = terrain->alphamapLayers();
  const int w = std::max(terrain->alphamapWidth, 1), h = std::max(terrain->alphamapHeight, 1);
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
  std::vector<float> weights;
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      terrain->GetAlphamapCell(x, z, weights);
      uint8_t* p = &rgba[(static_cast<size_t>(h - 1 - z) * w + x) * 4];
      for (int l = 0; l < std::min(layers, 4); ++l)
        p[l] = static_cast<uint8_t>(std::clamp(weights[static_cast<size_t>(l)], 0.0f, 1.0f) * 255 + 0.5f);
      if (layers == 1) p[0] = 255;
    }
  if (!_material) {
    _material = std::make_shared<Material>("Nature/Terrain");
    _material->name = "Terrain " + name();
  }
  auto control = std::make_shared<Texture2D>(w, h);
  control->SetPixels(w, h, std::move(rgba));
  control->wrapMode = TextureWrapMode::Clamp;
  control->name = "Terrain weights";
  Material& mat = *_material;
  mat.SetTexture("_Control", control);
  static const char* kSlots[4] = {"_MainTex", "_Splat1", "_Splat2", "_Splat3"};
  static const char* kSizes[4] = {"_Splat0Size", "_Splat1Size", "_Splat2Size", "_Splat3Size"};
  for (int l = 0; l < std::min(layers, 4); ++l) {
    const std::string layerName =
        terrain->layers.empty() ? std::string("Grass") : terrain->layers[static_cast<size_t>(l)];
    mat.SetTexture(kSlots[l], GroundTextures::Get(layerName));
    mat.SetFloat(kSizes[l], textureSize);
  }
  mat.SetFloat("_TextureVariation", std::clamp(variation, 0.0f, 1.0f));
  mat.SetFloat("_TerrainX", origin.x);
  mat.SetFloat("_TerrainZ", origin.z);
  mat.SetFloat("_TerrainSizeX", size.x);
  mat.SetFloat("_TerrainSizeZ", size.z);

  auto* filter = GetComponent<MeshFilter>();
  if (!filter) filter = AddComponent<MeshFilter>();
  filter->mesh = _mesh;
  auto* renderer = GetComponent<MeshRenderer>();
  if (!renderer) renderer = AddComponent<MeshRenderer>();
  renderer->SetSharedMaterial(_material);
  return true;
}

}  // namespace apex
