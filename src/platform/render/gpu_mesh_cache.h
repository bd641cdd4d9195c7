// GPU copies of meshes, made on first draw and made again when a mesh's version moves (dynamic
// meshes such as skid marks); entries of meshes that died are dropped now and then.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/mesh.h"

namespace apex {

struct GpuMesh {
  unsigned vao = 0, vbo = 0, ibo = 0;
  int indexCount = 0;
  /// Box around the vertices in the mesh's own space (for culling).
  Vector3 boundsMin, boundsMax;
};

class GpuMeshCache {
 public:
  GpuMeshCache() = default;
  GpuMeshCache(const GpuMeshCache&) = delete;
  GpuMeshCache& operator=(const GpuMeshCache&) = delete;
  ~GpuMeshCache() { Clear(); }

  /// The GPU mesh for `mesh`, uploaded now if it is new or changed; null for an empty mesh.
  /// Triangles that name missing vertices are left out.
  const GpuMesh* Get(const std::shared_ptr<Mesh>& mesh);
  /// Frees entries whose mesh no longer exists.
  void DropDead();
  void Clear();
  int size() const { return static_cast<int>(_entries.size()); }

 private:
  struct Entry {
    std::weak_ptr<Mesh> source;
    uint64_t version = ~uint64_t{0};
    bool dynamic = false;
    GpuMesh gpu;
    /// A dynamic mesh's vertex count and indices as last sent: a new pose of the same shape
    /// overwrites the vertices in place and leaves the indices alone.
    size_t vertexCount = 0;
    std::vector<uint32_t> indices;
  };
  void Upload(const Mesh& mesh, Entry& entry);
  static void Free(GpuMesh& gpu);

  // Keyed by address for lookup only; the weak pointer tells a reused address from the mesh.
  std::unordered_map<const Mesh*, Entry> _entries;
  std::vector<float> _vertexScratch;
  std::vector<uint32_t> _indexScratch;
};

}  // namespace apex
