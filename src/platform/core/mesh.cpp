// Mesh helpers: normals and bounds.
#include "platform/core/mesh.h"

namespace apex {

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3::zero());
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Clockwise winding in a left-handed frame: (b - a) x (c - a) faces the viewer.
    Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) n = n.normalized();
  MarkChanged();
}

void Mesh::GetBounds(Vector3& min, Vector3& max) const {
  if (vertices.empty()) {
    min = max = Vector3::zero();
    return;
  }
  min = max = vertices[0];
  for (const Vector3& v : vertices) {
    min = Vector3::Min(min, v);
    max = Vector3::Max(max, v);
  }
}

}  // namespace apex
