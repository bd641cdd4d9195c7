// What the faster race physics must keep: ray casts through many static colliders and triangles
// still find the nearest one, also after static colliders moved, came or went and among moving
// bodies; a parent's scale still reaches a static child's shape, and the track collides through
// tiles that together hold every triangle of its parts under the parts' names; and a running
// headless race makes no heap allocation tick after tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "main/game_types.h"
#include "main/headless_race.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_fixture.h"
#include "platform/physics/ray_tests.h"
#include "platform/render/graphics.h"
#include "platform/store/store.h"
#include "support/bundled_content_fixture.h"
#include "world/track_builder.h"

// Allocations through operator new in this program (every form, all on malloc), counted for the
// race test below.
namespace {
std::atomic<uint64_t> newCalls{0};

void* Counted(std::size_t size, std::size_t align) {
  newCalls.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void* CountedOrThrow(std::size_t size, std::size_t align) {
  if (void* p = Counted(size, align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedOrThrow(size, 0); }
void* operator new[](std::size_t size) { return CountedOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Counted(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return CountedOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return CountedOrThrow(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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

/// Distance along the ray to the plane of triangle a, b, c when the crossing lies inside it.
bool CrossTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& origin,
                   const Vector3& direction, float length, float& distance) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  float along = Vector3::Dot(n, direction);
  if (std::fabs(along) < 1e-9f) return false;
  float t = Vector3::Dot(n, a - origin) / along;
  if (!(t > 0) || t > length) return false;
  Vector3 p = origin + direction * t;
  float s0 = Vector3::Dot(Vector3::Cross(b - a, p - a), n);
  float s1 = Vector3::Dot(Vector3::Cross(c - b, p - b), n);
  float s2 = Vector3::Dot(Vector3::Cross(a - c, p - c), n);
  if (s0 < 0 || s1 < 0 || s2 < 0) return false;
  distance = t;
  return true;
}

// Mesh colliders of scattered triangles under moved, turned and scaled objects: every ray finds
// the triangle a test of every triangle finds, at the same distance, with the normal facing it.
TEST_F(PhysicsTest, RaysThroughManyStaticTrianglesFindTheNearestOne) {
  Random::InitState(11);
  struct World {
    Vector3 a, b, c;
    const Collider* collider;
  };
  std::vector<World> triangles;
  for (int m = 0; m < 6; ++m) {
    auto mesh = std::make_shared<Mesh>();
    for (int t = 0; t < 200; ++t) {
      Vector3 corner{Random::Range(-30.0f, 30.0f), Random::Range(-5.0f, 5.0f),
                     Random::Range(-30.0f, 30.0f)};
      for (int k = 0; k < 3; ++k) {
        mesh->vertices.push_back(corner + Vector3{Random::Range(-3.0f, 3.0f),
                                                  Random::Range(-3.0f, 3.0f),
                                                  Random::Range(-3.0f, 3.0f)});
        mesh->triangles.push_back(static_cast<uint32_t>(mesh->vertices.size() - 1));
      }
    }
    SceneObject* o = SceneObject::Create("Mesh " + std::to_string(m));
    o->transform()->SetPositionAndRotation(
        {Random::Range(-20.0f, 20.0f), Random::Range(0.0f, 4.0f), Random::Range(-20.0f, 20.0f)},
        Quaternion::Euler(Random::Range(-30.0f, 30.0f), Random::Range(0.0f, 360.0f), 0));
    o->transform()->SetLocalScale({1.5f, 0.5f, 1});
    auto* collider = o->AddComponent<MeshCollider>();
    collider->sharedMesh = mesh;
    for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
      auto world = [&](size_t k) {
        return o->transform()->TransformPoint(mesh->vertices[mesh->triangles[t + k]]);
      };
      triangles.push_back({world(0), world(1), world(2), collider});
    }
  }
  Steps(1);
  int hits = 0;
  for (int r = 0; r < 800; ++r) {
    Vector3 origin{Random::Range(-60.0f, 60.0f), Random::Range(-8.0f, 12.0f),
                   Random::Range(-60.0f, 60.0f)};
    Vector3 direction =
        Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-0.6f, 0.6f), Random::Range(-1.0f, 1.0f)}
            .normalized();
    float length = Random::Range(2.0f, 80.0f);
    const World* want = nullptr;
    float expected = 0;
    for (const World& t : triangles) {
      float d = 0;
      if (CrossTriangle(t.a, t.b, t.c, origin, direction, length, d) && (!want || d < expected))
        want = &t, expected = d;
    }
    RaycastHit hit;
    bool found = Physics::Raycast(origin, direction, hit, length);
    SCOPED_TRACE("ray " + std::to_string(r));
    ASSERT_EQ(found, want != nullptr);
    if (!want) continue;
    ++hits;
    EXPECT_NEAR(hit.distance, expected, 1e-3f);
    EXPECT_LT(Vector3::Dot(hit.normal, direction), 0) << "the normal faces the ray";
    EXPECT_NEAR(hit.normal.magnitude(), 1, 1e-4f);
  }
  EXPECT_GT(hits, 80) << "the rays should meet triangles often enough to say something";
}

// Static colliders moved by game code, added, switched off and on again after the rays' tree
// was built are found where they are now, and no longer where they were.
TEST_F(PhysicsTest, StaticCollidersThatMoveComeOrGoAreFoundWhereTheyAre) {
  BoxCollider* wall = StaticBox("Wall", {0, 0, 10}, {4, 4, 1});
  StaticBox("Back", {0, 0, 40}, {4, 4, 1});
  Steps(1);
  RaycastHit hit;
  auto nearest = [&](const Vector3& origin) {
    return Physics::Raycast(origin, {0, 0, 1}, hit, 100) ? hit.collider->name() : "";
  };
  ASSERT_EQ(nearest({0, 0, 0}), "Wall");
  wall->transform()->SetPosition({10, 0, 10});
  Steps(1);
  EXPECT_EQ(nearest({0, 0, 0}), "Back");
  EXPECT_EQ(nearest({10, 0, 0}), "Wall");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  // Moving it again keeps it found, every step.
  for (int i = 0; i < 3; ++i) {
    wall->transform()->SetPosition({10, 0, 20.0f + i});
    Steps(1);
    EXPECT_EQ(nearest({10, 0, 0}), "Wall");
    EXPECT_NEAR(hit.distance, 19.5f + i, 1e-4f);
  }
  StaticBox("New", {0, 0, 30}, {4, 4, 1});
  Steps(1);
  EXPECT_EQ(nearest({0, 0, 0}), "New");
  SceneObject::Find("New")->SetActive(false);
  Steps(1);
  EXPECT_EQ(nearest({0, 0, 0}), "Back");
  SceneObject::Find("Back")->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(1);
  EXPECT_EQ(nearest({0, 0, 0}), "");
}

// Bodies are found where the last step left them, among many static colliders, and a body the
// ray starts inside of is skipped when the caller names it.
TEST_F(PhysicsTest, RaysFindMovingBodiesWhereTheLastStepLeftThem) {
  StaticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
  for (int i = 0; i < 40; ++i)
    StaticBox("Post " + std::to_string(i), {-50.0f + i, 1, -30}, {0.2f, 2, 0.2f});
  std::vector<Rigidbody*> movers;
  for (int i = 0; i < 8; ++i) {
    SceneObject* o = SceneObject::Create("Mover " + std::to_string(i));
    o->transform()->SetPosition({-20.0f + 5 * i, 1, 0});
    o->AddComponent<BoxCollider>()->size = {1, 1, 1};
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({0, 0, 2.0f + i});
    movers.push_back(rb);
  }
  for (int step = 1; step <= 20; ++step) {
    Steps(1);
    for (Rigidbody* rb : movers) {
      Vector3 at = rb->transform()->position();
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(at + Vector3{0, 0, -10}, {0, 0, 1}, hit, 20));
      EXPECT_EQ(hit.rigidbody, rb) << "step " << step;
      EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
      ASSERT_TRUE(Physics::RaycastIgnoring(at, {0, -1, 0}, hit, 5, Physics::kAllLayers, rb));
      EXPECT_EQ(hit.collider->name(), "Ground");
    }
  }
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

class TrackTilesTest : public testing::BundledContentTest {};

// Every colliding part of a bundled track is covered by its tiles exactly: the tiles' triangles
// add up to the part's, each tile is named after the part and carries its surface, and the long
// parts are split into several tiles. The drawn parts are compared (the flag stands for a window:
// everything built for drawing is built, and nothing needs a GPU).
TEST_F(TrackTilesTest, TrackPartsCollideThroughTilesNamedAfterThem) {
  struct DrawnFrames {
    DrawnFrames() { Graphics::active = true; }
    ~DrawnFrames() { Graphics::active = false; }
  } drawn;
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

// Where no frame is drawn, the parts that collide through tiles and the barriers keep no shape of
// their own; the ground, its own collider, keeps its triangles.
TEST_F(TrackTilesTest, UndrawnPartsKeepOnlyTheShapesThatCollide) {
  ASSERT_FALSE(Graphics::active);
  SceneManager::LoadScene("Coastline");
  StepFrames(2);
  auto* builder = Object::FindObjectOfType<TrackBuilder>();
  ASSERT_NE(builder, nullptr);
  for (const TrackMesh& part : builder->meshes) {
    SCOPED_TRACE(part.name);
    std::vector<MeshCollider*> tiles = part.object->GetComponentsInChildren<MeshCollider>(true);
    const bool ownCollider = tiles.size() == 1 && tiles[0]->sharedMesh == part.mesh;
    EXPECT_EQ(part.mesh->triangles.empty(), !ownCollider);
    EXPECT_TRUE(part.mesh->uv.empty() && part.mesh->normals.empty());
    for (MeshCollider* tile : tiles) EXPECT_FALSE(tile->sharedMesh->triangles.empty());
  }
}

class RaceAllocationTest : public testing::BundledContentTest,
                           public ::testing::WithParamInterface<const char*> {};

/// Heap allocations so far: operator new and the blocks Bullet's pool takes from the system.
uint64_t HeapAllocations() {
  return newCalls.load(std::memory_order_relaxed) +
         physics_internal::BulletMemory::systemAllocations();
}

// A four-racer race, once the field is under way (every pool and list grown to the size the race
// needs), runs a thousand physics ticks without one heap allocation: counted between 20 s and
// 40 s after the start, with nobody finished yet.
TEST_P(RaceAllocationTest, ARunningHeadlessRaceAllocatesNothing) {
  Runtime::Get().Reset();
  HeadlessRaceOptions o;
  o.track = GetParam();
  o.vehicle = "Coupe";
  o.difficulty = "Hard";
  o.laps = 3;
  o.opponents = 3;
  o.print = false;
  o.stopAfterRaceSeconds = 40;
  uint64_t before = 0, after = 0;
  int frames = 0, done = 0;
  o.onFrame = [&](const HeadlessRaceFrame& f) {
    uint64_t now = HeapAllocations();
    if (f.raceSeconds < 20) before = now;
    else ++frames;
    after = now;
    done = f.racersDone;
  };
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, HeadlessRace::kExitOk);
  ASSERT_EQ(done, 0);
  EXPECT_GT(frames, 500);
  EXPECT_EQ(after - before, 0u) << "heap allocations in " << frames << " race frames";
}

INSTANTIATE_TEST_SUITE_P(BundledTracks, RaceAllocationTest,
                         ::testing::Values("Coastline", "Ridge", "Dustbowl"));

}  // namespace
}  // namespace apex
