// The terrain's drawn surface: one vertex per height sample at the collider's heights, every
// triangle facing up, the layer weights in the control texture's channels, and nothing built
// while no frames are drawn; the ground textures tile and differ by surface.
#include "world/terrain_mesh.h"

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/physics/terrain.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_renderer.h"
#include "support/runtime_fixture.h"
#include "world/ground_textures.h"

namespace apex {
namespace {

class TerrainMeshTest : public testing::RuntimeTest {};

Terrain* MakeTerrain() {
  SceneObject* o = SceneObject::Create("Ground");
  o->transform()->SetPosition({-20, 1, 10});
  Terrain* t = o->AddComponent<Terrain>();
  t->layers = {"Grass", "Dirt", "Mud"};
  t->SetSize({40, 8, 30});
  std::vector<float> h(9 * 9);
  for (int z = 0; z < 9; ++z)
    for (int x = 0; x < 9; ++x) h[z * 9 + x] = 0.1f * x + 0.05f * z - 0.01f * x * z;
  t->SetHeights(9, h);
  // Four cells. The first row (least z): all dirt on the left, half grass half mud on the
  // right; the second row: all grass on the left, all mud on the right.
  t->SetAlphamap(2, 2, {0, 1, 0, 0.5f, 0, 0.5f, 1, 0, 0, 0, 0, 1});
  t->Refresh();
  return t;
}

TEST_F(TerrainMeshTest, FollowsTheHeightsFacesUpAndPacksTheWeights) {
  Terrain* terrain = MakeTerrain();
  TerrainMesh* drawn = terrain->gameObject()->AddComponent<TerrainMesh>();
  ASSERT_TRUE(drawn->Rebuild());
  const Mesh& m = *drawn->mesh();
  ASSERT_EQ(m.vertices.size(), 81u);
  EXPECT_EQ(m.triangles.size(), 8u * 8u * 6u);
  const Vector3 origin = terrain->transform()->position();
  for (const Vector3& v : m.vertices) {
    Vector3 world = origin + v;
    EXPECT_NEAR(world.y, terrain->SampleHeight(world), 1e-4f);
  }
  for (size_t i = 0; i < m.triangles.size(); i += 3) {
    const Vector3& a = m.vertices[m.triangles[i]];
    const Vector3& b = m.vertices[m.triangles[i + 1]];
    const Vector3& c = m.vertices[m.triangles[i + 2]];
    EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0) << "triangle " << i / 3;
  }
  for (const Vector3& n : m.normals) EXPECT_GT(n.y, 0.5f);

  const Material& mat = *drawn->material();
  EXPECT_EQ(mat.kind(), ShaderKind::Terrain);
  auto control = std::dynamic_pointer_cast<Texture2D>(mat.GetTexture("_Control"));
  ASSERT_NE(control, nullptr);
  // The shader samples the terrain's least z at v = 0, the image's last row (rows are stored
  // top first), so the first row of cells is the image's last row.
  EXPECT_EQ(control->GetPixel(0, 1).g, 1.0f);
  EXPECT_NEAR(control->GetPixel(1, 1).r, 0.5f, 0.01f);
  EXPECT_NEAR(control->GetPixel(1, 1).b, 0.5f, 0.01f);
  EXPECT_EQ(control->GetPixel(0, 0).r, 1.0f);
  EXPECT_EQ(control->GetPixel(1, 0).b, 1.0f);
  EXPECT_EQ(mat.GetTexture("_Splat1"), GroundTextures::Get("Dirt"));
  EXPECT_FLOAT_EQ(mat.GetFloat("_TerrainX"), -20);
  EXPECT_FLOAT_EQ(mat.GetFloat("_TerrainSizeZ"), 30);
  ASSERT_NE(terrain->GetComponent<MeshRenderer>(), nullptr);
}

TEST_F(TerrainMeshTest, BuildsNothingWhileNoFramesAreDrawn) {
  ASSERT_FALSE(Graphics::active);
  Terrain* terrain = MakeTerrain();
  TerrainMesh* drawn = terrain->gameObject()->AddComponent<TerrainMesh>();
  StepFrames(2);
  EXPECT_EQ(drawn->mesh(), nullptr);
  EXPECT_EQ(terrain->GetComponent<MeshRenderer>(), nullptr);
}

TEST_F(TerrainMeshTest, GroundTexturesTileAndDifferBySurface) {
  auto asphalt = GroundTextures::Get("Asphalt");
  EXPECT_EQ(GroundTextures::Get("asphalt"), asphalt) << "one image per surface";
  EXPECT_NE(GroundTextures::Get("Grass"), asphalt);
  const int n = GroundTextures::kSize;
  ASSERT_EQ(asphalt->width(), n);
  // Broad noise wraps: the left and right columns (and top and bottom rows) are alike on
  // average, so the seam does not show.
  for (const char* name : {"Grass", "Dirt", "Mud"}) {
    auto t = GroundTextures::Get(name);
    float seam = 0, inner = 0;
    for (int y = 0; y < n; ++y) {
      seam += std::abs(t->GetPixel(0, y).g - t->GetPixel(n - 1, y).g);
      inner += std::abs(t->GetPixel(n / 2, y).g - t->GetPixel(n / 2 + 1, y).g);
    }
    EXPECT_LT(seam, inner * 2 + 1) << name;
  }
  EXPECT_GT(GroundTextures::BaseColor("Grass").g, GroundTextures::BaseColor("Grass").r);
}

}  // namespace
}  // namespace apex
