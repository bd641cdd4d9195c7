// Generated meshes: closed shapes facing outwards, their sizes, and the mesh file errors.
#include "platform/render/mesh_primitives.h"

#include <gtest/gtest.h>

namespace apex {
namespace {

// Every triangle's winding agrees with its vertex normals and faces away from the centre.
void ExpectOutwardFacing(const Mesh& m) {
  // A failed ASSERT returns from this helper, while the calling test goes on. Both counts are
  // checked first because the loop reads indices in threes and uses a vertex index to look up a
  // normal.
  ASSERT_EQ(m.triangles.size() % 3, 0u);
  ASSERT_EQ(m.vertices.size(), m.normals.size());
  for (size_t i = 0; i < m.triangles.size(); i += 3) {
    const Vector3& a = m.vertices[m.triangles[i]];
    const Vector3& b = m.vertices[m.triangles[i + 1]];
    const Vector3& c = m.vertices[m.triangles[i + 2]];
    Vector3 n = Vector3::Cross(b - a, c - a);
    // Triangles with coinciding corners have no direction; their zero cross product would fail the
    // strict check below.
    if (n.sqrMagnitude() < 1e-12f) continue;
    EXPECT_GT(Vector3::Dot(n, m.normals[m.triangles[i]]), 0) << "triangle " << i / 3;
    // The corner average is measured from the origin, so this holds for meshes centred there. The
    // small negative bound allows for rounding.
    EXPECT_GE(Vector3::Dot(n, (a + b + c) / 3), -1e-5f) << "triangle " << i / 3;
  }
}

TEST(MeshPrimitives, ShapesAreClosedOutwardAndSized) {
  auto box = MeshPrimitives::Box({2, 1, 4});
  ExpectOutwardFacing(*box);
  Vector3 min, max;
  box->GetBounds(min, max);
  // The size is the full extent: 2, 1, 4 gives corners at half of each.
  EXPECT_EQ(min, (Vector3{-1, -0.5f, -2}));
  EXPECT_EQ(max, (Vector3{1, 0.5f, 2}));
  auto wheel = MeshPrimitives::Cylinder(0.3f, 0.2f, 16);
  ExpectOutwardFacing(*wheel);
  wheel->GetBounds(min, max);
  // The axis runs along x, so 0.2 is the width and reaches 0.1 to each side, while 0.3 is the
  // radius.
  EXPECT_NEAR(max.x, 0.1f, 1e-6f);
  EXPECT_NEAR(max.y, 0.3f, 1e-6f);
  ExpectOutwardFacing(*MeshPrimitives::Sphere(0.5f, 12));
}

TEST(MeshPrimitives, FileErrors) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (Case c : {Case{R"({"primitive": "cone"})", "m.mesh.json: /primitive: unknown primitive \"cone\""},
                 {R"({"size": [1, 1, 1]})", "m.mesh.json: /primitive: expected \"box\", \"cylinder\" or \"sphere\""},
                 {R"({"primitive": "box", "colour": 1})", "m.mesh.json: /colour: unknown field"},
                 {R"({"primitive": "cylinder", "radius": -1})", "m.mesh.json: /radius: must be greater than 0"},
                 {R"({"primitive": "sphere", "segments": 2})", "m.mesh.json: /segments: expected a whole number from 3 to 256"},
                 {R"({"primitive": "box", "size": [1, 1]})", "m.mesh.json: /size: expected 3 numbers, got 2"}}) {
    auto mesh = MeshPrimitives::LoadJson(Json::parse(c.json), "m.mesh.json");
    // Stops before error() is read from a mesh that loaded after all.
    ASSERT_FALSE(mesh) << c.json;
    EXPECT_EQ(mesh.error(), c.error);
  }
}

}  // namespace
}  // namespace apex
