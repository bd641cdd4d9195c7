// Triangle mesh data (positions, normals, uvs, colours, triangles); exists without a GPU so
// colliders, track building and headless runs share it with the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/color.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"

namespace apex {

class Mesh : public Asset {
 public:
  static constexpr const char* kAssetType = "Mesh";
  const char* assetType() const override { return kAssetType; }

  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<uint32_t> triangles;  ///< three indices per triangle, clockwise seen from the front
  /// Bumped by MarkChanged; renderers re-upload when it moves.
  uint64_t version = 0;
  /// Hint that the mesh is rebuilt often (skid marks), so GPU buffers are made dynamic.
  bool dynamic = false;

  void MarkChanged() { ++version; }
  void Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
    MarkChanged();
  }
  /// Smooth vertex normals from the triangles.
  void RecalculateNormals();
  /// Axis-aligned bounds of the vertices: min and max corners.
  void GetBounds(Vector3& min, Vector3& max) const;
};

}  // namespace apex
