// Mesh generation for the primitive shapes; triangles wind clockwise seen from outside.
#include "platform/render/mesh_primitives.h"

#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

// Builds box, cylinder and sphere meshes, either directly or from a JSON description that LoadJson
// checks before it picks a builder. Each builder appends positions, normals and uvs in step, so
// one index addresses all three, then adds triangles in whatever order is convenient. FixWinding
// must run after that, because it turns triangles by comparing them with the stored normals. Flat
// faces go through AddQuad, which gives each quad four vertices of its own so that neighbours can
// keep different normals.
void AddQuad(Mesh& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& normal) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (const Vector3& v : {a, b, c, d}) {
    m.vertices.push_back(v);
    m.normals.push_back(normal);
  }
  m.uv.insert(m.uv.end(), {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
  m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Keeps the clockwise-from-outside rule whatever order the corners came in.
void FixWinding(Mesh& m, size_t firstTriangleIndex) {
  // The first corner's normal stands for the whole triangle: a negative dot product means the face
  // points against it, and swapping the last two corners turns it round. A triangle without area
  // gives 0 and stays as it is.
  for (size_t i = firstTriangleIndex; i + 2 < m.triangles.size(); i += 3) {
    const Vector3& a = m.vertices[m.triangles[i]];
    const Vector3& b = m.vertices[m.triangles[i + 1]];
    const Vector3& c = m.vertices[m.triangles[i + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    if (Vector3::Dot(n, m.normals[m.triangles[i]]) < 0) std::swap(m.triangles[i + 1], m.triangles[i + 2]);
  }
}

// A missing key counts as success and leaves `out` untouched, so the caller's default stands.
Status ReadNumber(const Json& json, const char* key, float& out, const std::string& file) {
  if (!json.contains(key)) return {};
  Status s = reflection::LoadFloat(out, json[key], std::string("/") + key);
  if (!s) return Error{file + ": " + s.error()};
  if (out <= 0) return Error{file + ": /" + key + ": must be greater than 0"};
  return {};
}

}  // namespace

std::shared_ptr<Mesh> MeshPrimitives::Box(const Vector3& size) {
  auto m = std::make_shared<Mesh>();
  Vector3 h = size * 0.5f;
  struct Face {
    Vector3 n, u, v;
  };
  // Opposite faces share the same u and v axes, so one of each pair comes out wound the wrong way
  // until FixWinding runs.
  for (Face f : {Face{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, Face{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                 Face{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, Face{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                 Face{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, Face{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}}) {
    // For size (2, 4, 6), h is (1, 2, 3); the +x face then has its centre at (1, 0, 0) and corners
    // from (1, -2, -3) to (1, 2, 3).
    Vector3 c = Vector3::Scale(f.n, h);
    Vector3 u = Vector3::Scale(f.u, h), v = Vector3::Scale(f.v, h);
    AddQuad(*m, c - u - v, c - u + v, c + u + v, c + u - v, f.n);
  }
  FixWinding(*m, 0);
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> MeshPrimitives::Cylinder(float radius, float width, int segments) {
  auto m = std::make_shared<Mesh>();
  // With two segments p0 and p1 would lie opposite each other and their sum below would have no
  // direction to normalize.
  segments = std::max(segments, 3);
  float hw = width * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = 2 * Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
    Vector3 p0(0, std::cos(a0) * radius, std::sin(a0) * radius);
    Vector3 p1(0, std::cos(a1) * radius, std::sin(a1) * radius);
    // The normal points through the middle of the chord, so each side strip is shaded flat.
    Vector3 n = (p0 + p1).normalized();
    AddQuad(*m, p0 + Vector3(-hw, 0, 0), p0 + Vector3(hw, 0, 0), p1 + Vector3(hw, 0, 0),
            p1 + Vector3(-hw, 0, 0), n);
    // Cap triangles, one per side.
    for (float side : {-1.0f, 1.0f}) {
      auto base = static_cast<uint32_t>(m->vertices.size());
      Vector3 off(side * hw, 0, 0), cn(side, 0, 0);
      for (const Vector3& v : {off, p0 + off, p1 + off}) {
        m->vertices.push_back(v);
        m->normals.push_back(cn);
        // Maps z and y from -radius..radius to 0..1, with the cap's centre at 0.5; radius must not
        // be 0.
        m->uv.push_back(Vector2(0.5f + v.z / (2 * radius), 0.5f + v.y / (2 * radius)));
      }
      m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2});
    }
  }
  FixWinding(*m, 0);
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> MeshPrimitives::Sphere(float radius, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::max(segments, 4);
  int rings = segments / 2;
  for (int r = 0; r <= rings; ++r) {
    float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
    // Runs one step past the last segment: the seam's points are stored twice, with u 0 and u 1,
    // so the texture does not run backwards across the last column.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      m->vertices.push_back(n * radius);
      m->normals.push_back(n);
      m->uv.push_back(Vector2(static_cast<float>(s) / static_cast<float>(segments),
                              static_cast<float>(r) / static_cast<float>(rings)));
    }
  }
  auto row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 4 segments a row holds 5 vertices, so r = 1, s = 2 gives a = 7 and b = 12, and the
      // triangles 7, 12, 8 and 8, 12, 13.
      uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
      uint32_t b = a + row;
      m->triangles.insert(m->triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  FixWinding(*m, 0);
  m->MarkChanged();
  return m;
}

Result<std::shared_ptr<Mesh>> MeshPrimitives::LoadJson(const Json& json, const std::string& file) {
  if (!json.is_object() || !json.contains("primitive") || !json["primitive"].is_string())
    return Error{file + ": /primitive: expected \"box\", \"cylinder\" or \"sphere\""};
  std::string kind = json["primitive"].get<std::string>();
  for (auto it = json.begin(); it != json.end(); ++it) {
    // The list is the same for every primitive: a box may carry a radius, which is still checked
    // but not used, while a misspelled key is an error instead of a silent default.
    static const char* const known[] = {"primitive", "size", "radius", "width", "segments"};
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) return Error{file + ": /" + it.key() + ": unknown field"};
  }
  float radius = 0.5f, width = 0.3f;
  if (Status s = ReadNumber(json, "radius", radius, file); !s) return Error{s.error()};
  if (Status s = ReadNumber(json, "width", width, file); !s) return Error{s.error()};
  int segments = 24;
  if (json.contains("segments")) {
    // Compared as 64 bits, so a huge number is rejected before the narrowing to int below.
    if (!json["segments"].is_number_integer() || json["segments"].get<int64_t>() < 3 ||
        json["segments"].get<int64_t>() > 256)
      return Error{file + ": /segments: expected a whole number from 3 to 256"};
    segments = json["segments"].get<int>();
  }
  if (kind == "box") {
    Vector3 size = Vector3::one();
    if (json.contains("size")) {
      static const char* const keys[] = {"x", "y", "z"};
      // Fills x, y and z through a pointer to x, which relies on the three floats lying next to
      // each other.
      Status s = reflection::LoadFloats(&size.x, 3, json["size"], "/size", keys);
      if (!s) return Error{file + ": " + s.error()};
    }
    return Box(size);
  }
  if (kind == "cylinder") return Cylinder(radius, width, segments);
  if (kind == "sphere") return Sphere(radius, segments);
  return Error{file + ": /primitive: unknown primitive \"" + kind + "\""};
}

}  // namespace apex
