// Terrain: layer-weight cells and the dominant layer, height sampling that matches the
// height-field collider, data checks, and the active terrain.
#include "platform/physics/terrain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/core/random.h"
#include "platform/physics/terrain_collider.h"

namespace apex {
namespace {

using testing::PhysicsTest;

// Checks a terrain through its queries: which weight cell and layer a world position falls in, how
// high the ground is there, what happens to malformed data and which terrain counts as active. The
// cell and layer tests share one small hand-written terrain, while the height test compares
// samples with rays cast down onto the physics collider. Where a test prepares data, it fills in
// the component on an inactive object and activates it last. A change that physics must notice is
// followed by a step before the next ray.
class TerrainTest : public PhysicsTest {
 protected:
  /// A 40 x 40 m terrain at (10, 2, -20) with 4 x 2 cells of three layers.
  Terrain* MakeTerrain() {
    SceneObject* o = SceneObject::Create("Terrain", false);
    o->transform()->SetPosition({10, 2, -20});
    auto* t = o->AddComponent<Terrain>();
    t->size = {40, 8, 40};
    t->layers = {"Grass", "Mud", "Dirt"};
    t->alphamapWidth = 4;
    // The weights lie flat, layer fastest, then x, then z: 4 * 2 * 3 = 24 values. Cell (2, 1)
    // starts at (1 * 4 + 2) * 3 = 18 and reads 0, 0, 1.
    t->alphamapHeight = 2;
    // Cell (x, z) weights; row z = 0 first.
    t->alphamap = {1,    0,    0,    0,    1,    0,    0, 0.5f, 0.5f, 0,    0, 0,
                   0.2f, 0.3f, 0.5f, 0.4f, 0.4f, 0.2f, 0, 0,    1,    0.5f, 0, 0.5f};
    // Activation comes last because it triggers the data checks, which need sizes, layers and
    // weights to agree.
    o->SetActive(true);
    return t;
  }
};

// The cell is the offset from the terrain's corner divided by the cell size. For (20, 0) that is
// 10 / 10 = 1 and 20 / 20 = 1. The far edge x = 50 gives 4 and is clamped to 3, and positions
// before the corner end at 0.
TEST_F(TerrainTest, WorldPositionsMapToCellsByTruncationAndClamping) {
  Terrain* t = MakeTerrain();
  struct Case {
    float x, z;
    int cellX, cellZ;
  };
  // Cells are 10 m along x and 20 m along z from (10, -20).
  for (Case c : {Case{10, -20, 0, 0}, Case{19.9f, -0.1f, 0, 0}, Case{20, 0, 1, 1},
                 Case{49.9f, 19.9f, 3, 1}, Case{50, 20, 3, 1}, Case{500, 500, 3, 1},
                 Case{9.5f, -20.5f, 0, 0}, Case{-100, -100, 0, 0}, Case{35, -5, 2, 0}}) {
    int x = -1, z = -1;
    t->WorldToAlphamapCell({c.x, 0, c.z}, x, z);
    EXPECT_EQ(x, c.cellX) << c.x << ", " << c.z;
    EXPECT_EQ(z, c.cellZ) << c.x << ", " << c.z;
  }
  std::vector<float> weights;
  t->GetAlphamapCell(2, 1, weights);
  EXPECT_EQ(weights, (std::vector<float>{0, 0, 1}));
  t->GetAlphamapCell(-3, 9, weights);  // clamped to (0, 1)
  EXPECT_EQ(weights, (std::vector<float>{0.2f, 0.3f, 0.5f}));
  // The span is shorter than the three layers, so the call fills two weights and returns how many
  // it wrote.
  float two[2];
  EXPECT_EQ(t->GetAlphamapCell(1, 0, std::span<float>(two)), 2);
  EXPECT_EQ(two[1], 1);
}

TEST_F(TerrainTest, DominantLayerIsTheLargestWeightWithTiesToTheLowerIndex) {
  Terrain* t = MakeTerrain();
  struct Case {
    float x, z;
    int layer;
  };
  // A later layer wins only with a strictly larger weight. Cell (1, 1) holds 0.4, 0.4, 0.2 and
  // gives layer 0, and a cell of zeros falls back to layer 0 as well.
  for (Case c : {Case{12, -10, 0}, Case{22, -10, 1}, Case{32, -10, 1} /* 0.5 / 0.5 tie */,
                 Case{42, -10, 0} /* all zero */, Case{12, 10, 2}, Case{22, 10, 0} /* tie */,
                 Case{32, 10, 2}, Case{42, 10, 0}})
    EXPECT_EQ(t->DominantLayer({c.x, 0, c.z}), c.layer) << c.x << ", " << c.z;
}

TEST_F(TerrainTest, SampleHeightIsExactlyTheColliderSurface) {
  SceneObject* o = SceneObject::Create("Hills", false);
  o->transform()->SetPosition({-30, -5, 12});
  auto* t = o->AddComponent<Terrain>();
  t->size = {60, 12, 45};
  t->heightmapResolution = 17;
  t->heightNoise.amplitude = 1;
  t->heightNoise.wavelength = 9;
  t->heightNoise.octaves = 3;
  auto* collider = o->AddComponent<TerrainCollider>();
  o->SetActive(true);
  EXPECT_EQ(collider->terrainData(), t);
  // The fixed seed makes each run probe the same 400 points, so a failure can be repeated.
  Random::InitState(7);
  float spread = 0;
  for (int i = 0; i < 400; ++i) {
    Vector3 p(Random::Range(-30.0f, 30.0f), 0, Random::Range(12.0f, 57.0f));
    RaycastHit hit;
    // The ray runs from y = 50 down to -50, well past the terrain, whose base is at -5 and whose
    // height range is 12.
    ASSERT_TRUE(Physics::Raycast({p.x, 50, p.z}, {0, -1, 0}, hit, 100)) << p.x << ", " << p.z;
    EXPECT_NEAR(hit.point.y, t->SampleHeight(p), 2e-4f) << p.x << ", " << p.z;
    EXPECT_EQ(hit.collider, collider);
    // Tracks the largest height difference from one corner. Without it, a flat terrain would pass
    // the comparison above and prove little.
    spread = std::max(spread, std::fabs(hit.point.y - t->SampleHeight({-30, 0, 12})));
  }
  EXPECT_GT(spread, 1) << "the noise made real hills";
  // Outside its extent the height continues from the edge.
  EXPECT_EQ(t->SampleHeight({-100, 0, 12}), t->SampleHeight({-30, 0, 12}));
  // New heights rebuild the collider at the next step.
  std::vector<float> flat(static_cast<size_t>(5 * 5), 0.5f);
  t->SetHeights(5, flat);
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 50, 30}, {0, -1, 0}, hit, 100));
  // SampleHeight returns a world height, with the object's y included: -5 + 0.5 * 12 = 1.
  EXPECT_NEAR(hit.point.y, -5 + 6, 1e-4f);
  EXPECT_NEAR(t->SampleHeight({0, 0, 30}), 1, 1e-5f);
}

TEST_F(TerrainTest, BadDataIsLoggedAndReplaced) {
  SceneObject* o = SceneObject::Create("Broken", false);
  auto* t = o->AddComponent<Terrain>();
  t->heightmapResolution = 3;
  t->heights = {0.1f, 0.2f};  // needs 9
  t->layers = {"A", "B"};
  t->alphamapWidth = 2;
  t->alphamapHeight = 2;
  t->alphamap = {1, 0, 1};  // needs 8
  o->SetActive(true);
  EXPECT_TRUE(
      log.Contains("Terrain Broken: 2 heights for a resolution of 3 (needs 9); the "
                   "terrain is flat"));
  EXPECT_TRUE(
      log.Contains("Terrain Broken: 3 layer weights for 4 cells of 2 layers (needs 8); "
                   "using layer 0 everywhere"));
  // The short array is replaced by one of the full 3 * 3 size, so later sampling can index it
  // without a special case.
  EXPECT_EQ(t->heights.size(), 9u);
  EXPECT_EQ(t->SampleHeight({1, 0, 1}), 0);
  EXPECT_EQ(t->DominantLayer({60, 0, 60}), 0);
  t->SetHeights(1, {});
  EXPECT_TRUE(
      log.Contains("Terrain Broken: heightmapResolution 1 is out of range 2..4097; using 33"));
}

TEST_F(TerrainTest, ActiveTerrainIsTheFirstEnabledOne) {
  EXPECT_EQ(Terrain::activeTerrain(), nullptr);
  Terrain* first = MakeTerrain();
  Terrain* second = SceneObject::Create("Second")->AddComponent<Terrain>();
  EXPECT_EQ(Terrain::activeTerrain(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Terrain::activeTerrain(), second);
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Terrain::activeTerrain(), nullptr);
  // A copy is a Terrain of its own; once every one is destroyed there is none to find.
  second->gameObject()->SetActive(true);
  // At this point the first terrain is disabled and the second is active. The copy can become the
  // active one only once the second is gone, which the step after Destroy brings about.
  Terrain* copy = Object::Instantiate(second);
  Object::Destroy(first->gameObject());
  Object::Destroy(second->gameObject());
  Steps(1);
  EXPECT_EQ(Terrain::activeTerrain(), copy);
  Object::Destroy(copy->gameObject());
  Steps(1);
  EXPECT_EQ(Terrain::activeTerrain(), nullptr);
}

}  // namespace
}  // namespace apex
