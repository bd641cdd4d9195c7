// Mesh upload: interleaved position, normal, uv and colour, with checked indices.
#include "platform/render/gpu_mesh_cache.h"

#include <epoxy/gl.h>

namespace apex {
namespace {

// Keeps one set of GL buffers per live mesh and refreshes it when the mesh's version differs from
// the one last sent. Get finds or resets the entry, calls Upload when needed and hands out a
// pointer into the map; Upload packs vertices and checked indices into scratch vectors shared by
// all uploads, then fills the buffers. A returned pointer holds until its entry is erased by
// DropDead or Clear. Calls that touch buffers need the GL context current.
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, uv 2, colour 4

}  // namespace

void GpuMeshCache::Free(GpuMesh& gpu) {
  if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
  if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
  // Zeroed ids make a second Free harmless and make Upload treat the entry as new.
  gpu = {};
}

void GpuMeshCache::Clear() {
  for (auto& [key, entry] : _entries) Free(entry.gpu);
  _entries.clear();
}

void GpuMeshCache::DropDead() {
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (it->second.source.expired()) {
      Free(it->second.gpu);
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
}

const GpuMesh* GpuMeshCache::Get(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->vertices.empty() || mesh->triangles.size() < 3) return nullptr;
  Entry& entry = _entries[mesh.get()];
  if (entry.source.lock() != mesh) {
    // A new mesh, or a new one at the address of a dead one.
    Free(entry.gpu);
    // The reset also puts the version back to all ones and vao to 0, so the check below uploads
    // even if both meshes share a version number.
    entry = {};
    entry.source = mesh;
  }
  if (entry.version != mesh->version || !entry.gpu.vao) Upload(*mesh, entry);
  return entry.gpu.indexCount > 0 ? &entry.gpu : nullptr;
}

void GpuMeshCache::Upload(const Mesh& mesh, Entry& entry) {
  size_t n = mesh.vertices.size();
  _vertexScratch.resize(n * kFloatsPerVertex);
  for (size_t i = 0; i < n; ++i) {
    float* v = &_vertexScratch[i * kFloatsPerVertex];
    const Vector3& p = mesh.vertices[i];
    Vector3 nrm = i < mesh.normals.size() ? mesh.normals[i] : Vector3::zero();
    Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2::zero();
    Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
    v[0] = p.x, v[1] = p.y, v[2] = p.z;
    v[3] = nrm.x, v[4] = nrm.y, v[5] = nrm.z;
    v[6] = uv.x, v[7] = uv.y;
    v[8] = c.r, v[9] = c.g, v[10] = c.b, v[11] = c.a;
  }
  _indexScratch.clear();
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    // With n = 4, index 3 passes and 4 drops the whole triangle; a draw would otherwise read past
    // the vertex buffer.
    if (a >= n || b >= n || c >= n) continue;
    _indexScratch.push_back(a);
    _indexScratch.push_back(b);
    _indexScratch.push_back(c);
  }
  bool fresh = !entry.gpu.vao || entry.dynamic != mesh.dynamic;
  if (fresh) {
    Free(entry.gpu);
    glGenVertexArrays(1, &entry.gpu.vao);
    glGenBuffers(1, &entry.gpu.vbo);
    glGenBuffers(1, &entry.gpu.ibo);
    glBindVertexArray(entry.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.gpu.vbo);
    // The index buffer binding is stored in the vertex array, so the array has to be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.gpu.ibo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int offsets[4] = {0, 3, 6, 8}, sizes[4] = {3, 3, 2, 4};
    for (GLuint a = 0; a < 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsets[a] * sizeof(float)));
    }
  } else {
    glBindVertexArray(entry.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.gpu.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.gpu.ibo);
  }
  GLenum usage = mesh.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  const auto vertexBytes = static_cast<GLsizeiptr>(_vertexScratch.size() * sizeof(float));
  // Overwriting in place fits only when the byte size is unchanged; another vertex count needs new
  // storage.
  if (!fresh && mesh.dynamic && entry.vertexCount == n)
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, _vertexScratch.data());
  else
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, _vertexScratch.data(), usage);
  if (fresh || !mesh.dynamic || entry.indices != _indexScratch)
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(_indexScratch.size() * sizeof(uint32_t)),
                 _indexScratch.data(), usage);
  // Unbound so that a later index buffer bind elsewhere cannot change this mesh's array.
  glBindVertexArray(0);
  entry.vertexCount = n;
  if (mesh.dynamic)
    entry.indices = _indexScratch;
  else
    entry.indices.clear();
  entry.gpu.indexCount = static_cast<int>(_indexScratch.size());
  mesh.GetBounds(entry.gpu.boundsMin, entry.gpu.boundsMax);
  entry.version = mesh.version;
  entry.dynamic = mesh.dynamic;
}

}  // namespace apex
