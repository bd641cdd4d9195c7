// What the faster race physics must keep: ray casts through many static colliders still find the
// nearest one, a parent's scale still reaches a static child's shape, and the track collides
// through tiles that together hold every triangle of its parts under the parts' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_fixture.h"
#include "platform/physics/ray_tests.h"
#include "platform/store/store.h"
#include "support/bundled_content.h"
#include "world/track_builder.h"

namespace apex {
namespace {

using testing::PhysicsTest;

struct Block {
  Vector3 center, size;
  Quaternion rotation;
  const Collider* collider = nullptr;
};

Block AddBlock(const std::string& name, std::vector<Block>& blocks) {
  Block b;
  b.center = {Random::Range(-60.0f, 60.0f), Random::Range(0.0f, 6.0f),
              Random::Range(-60.0f, 60.0f)};
  b.size = {Random::Range(0.3f, 8.0f), Random::Range(0.3f, 3.0f), Random::Range(0.3f, 8.0f)};
  b.rotation = Quaternion::Euler(Random::Range(-20.0f, 20.0f), Random::Range(0.0f, 360.0f), 0);
  SceneObject* o = SceneObject::Create(name);
  o->transform()->SetPositionAndRotation(b.center, b.rotation);
  auto* box = o->AddComponent<BoxCollider>();
  box->size = b.size;
  b.collider = box;
  blocks.push_back(b);
  return b;
}

/// The nearest block the ray enters, by testing every block; the first made wins a tie.
const Block* Nearest(const std::vector<Block>& blocks, const Vector3& origin,
                     const Vector3& direction, float length, float& distance) {
  const Block* best = nullptr;
  for (const Block& b : blocks) {
    float d = 0;
    Vector3 normal;
    if (!RayTests::Box(b.center, b.rotation, b.size * 0.5f, origin, direction, length, d, normal))
      continue;
    if (!best || d < distance) best = &b, distance = d;
  }
  return best;
}

// Blocks that settled into the broadphase's resting tree, and more added later, are all found:
// every ray reports the block a test of every block finds, at the same distance.
TEST_F(PhysicsTest, RaysThroughManyStaticBlocksFindTheNearestOne) {
  Random::InitState(7);
  std::vector<Block> blocks;
  blocks.reserve(400);
  for (int i = 0; i < 300; ++i) AddBlock("Block " + std::to_string(i), blocks);
  Steps(5);
  for (int i = 300; i < 360; ++i) AddBlock("Block " + std::to_string(i), blocks);
  Steps(1);
  int hits = 0;
  for (int r = 0; r < 600; ++r) {
    Vector3 origin{Random::Range(-70.0f, 70.0f), Random::Range(-1.0f, 8.0f),
                   Random::Range(-70.0f, 70.0f)};
    Vector3 direction =
        Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-0.3f, 0.3f), Random::Range(-1.0f, 1.0f)}
            .normalized();
    float length = Random::Range(2.0f, 60.0f);
    float expected = 0;
    const Block* want = Nearest(blocks, origin, direction, length, expected);
    RaycastHit hit;
    bool found = Physics::Raycast(origin, direction, hit, length);
    SCOPED_TRACE("ray " + std::to_string(r));
    ASSERT_EQ(found, want != nullptr);
    if (!want) continue;
    ++hits;
    EXPECT_NEAR(hit.distance, expected, 1e-3f);
    EXPECT_EQ(hit.collider, want->collider);
  }
  EXPECT_GT(hits, 150) << "the rays should meet blocks often enough to say something";
}

// The shape follows a scale change of the parent at the next step, and only then.
TEST_F(PhysicsTest, AParentsScaleReachesAStaticChildsShape) {
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* child = SceneObject::Create("Child");
  child->transform()->SetParent(parent->transform(), false);
  child->transform()->SetLocalPosition({0, 0, 10});
  child->AddComponent<BoxCollider>()->size = {2, 2, 2};
  Steps(2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50));
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  // Scaled 2x along z: the child sits at 20 with a 4 m deep box.
  parent->transform()->SetLocalScale({1, 1, 2});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50));
  EXPECT_NEAR(hit.distance, 18, 1e-4f);
  Steps(3);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50));
  EXPECT_NEAR(hit.distance, 18, 1e-4f);
  parent->transform()->SetLocalScale({1, 1, 1});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50));
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
}

class TrackTilesTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
  }
  void TearDown() override {
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }
};

// Every colliding part of a bundled track is covered by its tiles exactly: the tiles' triangles
// add up to the part's, each tile is named after the part and carries its surface, and the long
// parts are split into several tiles.
TEST_F(TrackTilesTest, TrackPartsCollideThroughTilesNamedAfterThem) {
  SceneManager::LoadScene("Coastline");
  StepFrames(2);
  auto* builder = Object::FindObjectOfType<TrackBuilder>();
  ASSERT_NE(builder, nullptr);
  int split = 0;
  for (const TrackMesh& part : builder->meshes) {
    SCOPED_TRACE(part.name);
    ASSERT_TRUE(part.object);
    std::vector<MeshCollider*> tiles = part.object->GetComponentsInChildren<MeshCollider>(true);
    if (part.name == "Barriers") {
      EXPECT_TRUE(tiles.empty());
      continue;
    }
    ASSERT_FALSE(tiles.empty());
    size_t triangles = 0;
    for (MeshCollider* tile : tiles) {
      EXPECT_EQ(tile->gameObject()->name, part.name);
      EXPECT_EQ(tile->sharedMaterial ? tile->sharedMaterial->name : "", part.material);
      ASSERT_TRUE(tile->sharedMesh);
      triangles += tile->sharedMesh->triangles.size();
    }
    EXPECT_EQ(triangles, part.mesh->triangles.size());
    if (tiles.size() > 1) ++split;
  }
  EXPECT_GE(split, 3) << "road, kerbs and run-off reach across many tiles";
}

}  // namespace
}  // namespace apex
