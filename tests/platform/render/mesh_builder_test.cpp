// Generated shapes: every triangle faces outwards (clockwise seen from outside), normals are
// unit length and point out, colours and placement apply, mirrors keep the outside out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/render/mesh_builder.h"

namespace apex {
namespace {

// Builds each kind of generated shape and checks that its surface faces away from a point known to
// lie inside it. Each entry pairs a build function with that point; the test runs the function on
// a fresh mesh and hands the result to a common checker. The torus has its own check, since no
// single point serves for all its faces. A second test repeats the check on shapes that were
// moved, turned or mirrored while being built.
struct Shape {
  const char* name;
  std::function<void(MeshBuilder&)> build;
  Vector3 inside;  ///< a point inside the solid
};

/// Triangles whose face normal points towards `inside` (wound the wrong way), and normals that
/// are not unit length or point inwards.
void CheckOutward(const Mesh& m, const Vector3& inside, const char* name) {
  // Faults are counted and reported once per shape, so one bad shape does not flood the log with a
  // line per triangle.
  int wrongWinding = 0, badNormals = 0, faces = 0;
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const Vector3& a = m.vertices[m.triangles[t]];
    const Vector3& b = m.vertices[m.triangles[t + 1]];
    const Vector3& c = m.vertices[m.triangles[t + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    // Triangles squeezed to almost nothing have no dependable normal, so they are left out of the
    // winding check.
    if (n.sqrMagnitude() < 1e-12f) continue;
    ++faces;
    // This compares the face normal with the direction from the inside point to the face centre.
    // It holds only for solids whose whole surface can be seen from that point.
    if (Vector3::Dot(n, (a + b + c) / 3.0f - inside) < 0) ++wrongWinding;
  }
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    if (std::fabs(m.normals[i].magnitude() - 1) > 1e-3f) ++badNormals;
    // The small allowance accepts normals that stand at a right angle to the direction from the
    // inside point, where rounding may give a tiny negative.
    if (Vector3::Dot(m.normals[i], m.vertices[i] - inside) < -1e-4f) ++badNormals;
  }
  // An empty mesh has no wrong faces, so it would pass if this did not demand at least one real
  // triangle.
  EXPECT_GT(faces, 0) << name;
  EXPECT_EQ(wrongWinding, 0) << name;
  EXPECT_EQ(badNormals, 0) << name;
  EXPECT_EQ(m.normals.size(), m.vertices.size()) << name;
  EXPECT_EQ(m.colors.size(), m.vertices.size()) << name;
  EXPECT_EQ(m.uv.size(), m.vertices.size()) << name;
}

TEST(MeshBuilder, EveryShapeFacesOutwards) {
  const std::vector<LoftSection> body = {{-2, 0.7f, 0.3f, 0.9f, 3, 1, 0},
                                         {-1, 0.9f, 0.25f, 1.1f, 4, 0.9f, 0},
                                         {1.2f, 0.9f, 0.25f, 1.0f, 4, 0.95f, 0},
                                         {2, 0.6f, 0.3f, 0.7f, 3, 1, 0}};
  const Shape shapes[] = {
      {"box", [](MeshBuilder& b) { b.Box({1, 2, 3}, {2, 1, 0.5f}); }, {1, 2, 3}},
      {"ellipsoid", [](MeshBuilder& b) { b.Ellipsoid({0, 1, 0}, {1, 0.5f, 2}); }, {0, 1, 0}},
      {"rounded box", [](MeshBuilder& b) { b.Superellipsoid({0, 0, 0}, {1, 1, 1}, 6); }, {0, 0, 0}},
      {"capsule", [](MeshBuilder& b) { b.Capsule({0, 0, 0}, {0, 0, 2}, 0.3f, 0.2f); }, {0, 0, 1}},
      {"cone", [](MeshBuilder& b) { b.Cylinder({0, 0, 0}, {0, 3, 0}, 1, 0.2f); }, {0, 1, 0}},
      {"torus", [](MeshBuilder& b) { b.Torus({0, 0, 0}, {1, 0, 0}, 1, 0.25f); }, {}},
      {"loft", [&body](MeshBuilder& b) { b.Loft(body); }, {0, 0.6f, 0}},
  };
  for (const Shape& s : shapes) {
    Mesh m;
    MeshBuilder b(m);
    s.build(b);
    // The centre of a torus lies in its hole, and the inner faces rightly look towards it, so the
    // common check would call them wrong.
    if (std::string(s.name) == "torus") {
      // Outward from the tube's centre ring, not from one point.
      for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        const Vector3& a = m.vertices[m.triangles[t]];
        Vector3 n = Vector3::Cross(m.vertices[m.triangles[t + 1]] - a,
                                   m.vertices[m.triangles[t + 2]] - a);
        // The torus turns about x with ring radius 1, so dropping x and normalizing gives the
        // nearest point of the ring. For a = (0, 0.75, 0) that is (0, 1, 0), and outwards is (0,
        // -0.25, 0), towards the hole.
        Vector3 flat{0, a.y, a.z};
        Vector3 ring = flat.normalized();
        if (n.sqrMagnitude() > 1e-12f) {
          EXPECT_GT(Vector3::Dot(n, a - ring), 0) << "torus";
        }
      }
      continue;
    }
    CheckOutward(m, s.inside, s.name);
  }
}

TEST(MeshBuilder, TransformColourAndMirrorsApply) {
  Mesh m;
  MeshBuilder b(m);
  b.SetColor({1, 0, 0, 1});
  // A quarter turn about y takes the local centre (0, 0, 1) to (1, 0, 0), and the offset of 10
  // then puts it at x = 11.
  b.SetTransform(Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {1, 1, 1}));
  b.Ellipsoid({0, 0, 1}, {0.5f, 0.5f, 0.5f});
  Vector3 min, max;
  m.GetBounds(min, max);
  EXPECT_NEAR((min.x + max.x) / 2, 11, 1e-3f) << "the local +z offset turned onto +x";
  EXPECT_EQ(m.colors.front().r, 1);
  CheckOutward(m, {11, 0, 0}, "placed ellipsoid");

  Mesh mirrored;
  MeshBuilder mb(mirrored);
  // A negative scale on one axis reverses the winding of triangles, so the builder has to turn
  // them back or the capsule would show its inside. Its middle moves from x = 1.5 to -1.5.
  mb.SetTransform(Matrix4x4::TRS({0, 0, 0}, Quaternion::identity(), {-1, 1, 1}));
  mb.Capsule({1, 0, 0}, {2, 0, 0}, 0.3f, 0.3f);
  CheckOutward(mirrored, {-1.5f, 0, 0}, "mirrored capsule");
}

}  // namespace
}  // namespace apex
