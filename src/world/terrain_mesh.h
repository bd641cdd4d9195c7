// Draws a Terrain: a mesh of its height grid and a material that blends its texture layers by
// their weights (a ground texture per layer name), rebuilt whenever the terrain changes. Only
// frames that are drawn need it, so headless runs build nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/mesh.h"
#include "platform/render/material.h"

namespace apex {

class Terrain;

/// Sits on the Terrain's object; adds the MeshFilter and MeshRenderer it draws with.
class TerrainMesh : public Component {
  APEX_COMPONENT(TerrainMesh)

 public:
  float textureSize = 9;  ///< metres per repeat of each layer's ground texture
  /// 0..1: how much a larger-scale lookup varies the layers' brightness over wide ground.
  float variation = 0.6f;

  static void Reflect(TypeBuilder<TerrainMesh>& t);

  void Start() override;
  void Update() override;
  /// Builds the mesh and material from the terrain as it is now (done by itself when frames are
  /// drawn); returns false without a Terrain.
  bool Rebuild();

  const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
  const std::shared_ptr<Material>& material() const { return _material; }

 private:
  std::shared_ptr<Mesh> _mesh;
  std::shared_ptr<Material> _material;
  uint64_t _builtVersion = 0;
};

}  // namespace apex
