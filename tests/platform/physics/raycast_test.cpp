// Ray casts: the exact shape tests, and world queries with layer masks, triggers, colliders
// around the origin, the caster's own body and ties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/core/layers.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/ray_tests.h"
#include "platform/physics/sphere_collider.h"

namespace apex {
namespace {

using testing::PhysicsTest;

// Checks ray queries at two levels. The first test calls the RayTests shape functions directly,
// without a scene, and compares hit, distance and normal with a table of hand-worked rays. The
// others place colliders through the PhysicsTest fixture and query them with Physics::Raycast or
// RaycastIgnoring. Apart from the moving-body test they run no simulation step, so they also rely
// on a collider being visible to queries as soon as it is set up. Expected distances follow from
// the positions and sizes in each scene.
TEST(RayTests, ShapesReportTheFirstCrossingAndSkipRaysFromInside) {
  const Quaternion none = Quaternion::identity();
  const Quaternion turned = Quaternion::Euler(0, 45, 0);
  enum Shape { kBox, kSphere, kCapsule };
  struct Case {
    const char* what;
    Shape shape;
    Quaternion rotation;
    Vector3 origin, direction;
    bool hit;
    float distance;
    Vector3 normal;
  };
  // Shapes at the origin: box of half extents (1, 2, 3), sphere of radius 1, capsule along y
  // with radius 0.5 and a 2 m segment (3 m long in all).
  const float diagonal = std::sqrt(2.0f);
  // Turned box: local -x points along (-0.707, 0, 0.707) in the world, and its face lies 1 m from
  // the centre. The ray on the x axis reaches that plane at x = -1.414, so the distance is 5 -
  // 1.414 and the normal is that same direction. The point is at local z = -1, well within the
  // half extent of 3.
  for (const Case& c : {
           // The distance is origin to surface: 5 - 1 = 4 here, 4 - 0.5 = 3.5 for the capsule's
           // side and 6 - (1 + 0.5) = 4.5 for its cap. "Too far" would need 49 m, beyond the limit
           // of 20 passed below.
           Case{"box face", kBox, none, {-5, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
           Case{"box top", kBox, none, {0, 10, 0}, {0, -1, 0}, true, 8, {0, 1, 0}},
           Case{"box missed", kBox, none, {-5, 2.5f, 0}, {1, 0, 0}, false, 0, {}},
           Case{"box parallel outside", kBox, none, {-5, 0, 3.5f}, {1, 0, 0}, false, 0, {}},
           Case{"box behind", kBox, none, {5, 0, 0}, {1, 0, 0}, false, 0, {}},
           Case{"box from inside", kBox, none, {0.5f, 0, 0}, {1, 0, 0}, false, 0, {}},
           Case{"box from its surface", kBox, none, {1, 0, 0}, {1, 0, 0}, false, 0, {}},
           Case{"box too far", kBox, none, {-50, 0, 0}, {1, 0, 0}, false, 0, {}},
           // Turned 45 degrees about y: the ray meets the face of the local x slab.
           Case{"turned box",
                kBox,
                turned,
                {-5, 0, 0},
                {1, 0, 0},
                true,
                5 - diagonal,
                {-diagonal / 2, 0, diagonal / 2}},
           Case{"sphere", kSphere, none, {0, 0, -4}, {0, 0, 1}, true, 3, {0, 0, -1}},
           Case{"sphere grazed", kSphere, none, {0, 1.01f, -4}, {0, 0, 1}, false, 0, {}},
           Case{"sphere from inside", kSphere, none, {0, 0.5f, 0}, {0, 0, 1}, false, 0, {}},
           Case{"capsule side", kCapsule, none, {-4, 0.7f, 0}, {1, 0, 0}, true, 3.5f, {-1, 0, 0}},
           Case{"capsule cap", kCapsule, none, {0, 6, 0}, {0, -1, 0}, true, 4.5f, {0, 1, 0}},
           Case{"capsule past the cap", kCapsule, none, {-4, 1.6f, 0}, {1, 0, 0}, false, 0, {}},
           Case{"capsule from inside", kCapsule, none, {0, 1.2f, 0}, {1, 0, 0}, false, 0, {}},
       }) {
    float distance = -1;
    Vector3 normal;
    bool hit = false;
    switch (c.shape) {
      case kBox:
        hit = RayTests::Box({}, c.rotation, {1, 2, 3}, c.origin, c.direction, 20, distance, normal);
        break;
      case kSphere:
        hit = RayTests::Sphere({}, 1, c.origin, c.direction, 20, distance, normal);
        break;
      case kCapsule:
        // The capsule ends at y = 1.5, so the row at y = 1.6 passes above it, while the origin at
        // y = 1.2 lies inside the upper cap, beyond the end of the straight segment.
        hit = RayTests::Capsule({}, c.rotation, 1, 0.5f, 1, c.origin, c.direction, 20, distance,
                                normal);
        break;
    }
    EXPECT_EQ(hit, c.hit) << c.what;
    // Distance and normal are compared only when a hit was both expected and found. A wrong hit
    // flag has already been reported above, and the loop goes on to the next row.
    if (!hit || !c.hit) continue;
    EXPECT_NEAR(distance, c.distance, 1e-5f) << c.what;
    // The length of the difference covers all three components of the normal with one tolerance.
    EXPECT_NEAR(Vector3::Distance(normal, c.normal), 0, 1e-5f) << c.what;
  }
}

class RaycastTest : public PhysicsTest {};

TEST_F(RaycastTest, HitReportsPointNormalDistanceColliderBodyAndRoot) {
  SceneObject* car = SceneObject::Create("Car");
  car->transform()->SetPosition({0, 0, 10});
  SceneObject* body = Child(car, "Body", Vector3::zero());
  auto* box = body->AddComponent<BoxCollider>();
  box->size = {2, 2, 2};
  // The body sits on the parent and is added after the child's collider, so the collider has to be
  // tied to a body that appears above it later.
  auto* rb = car->AddComponent<Rigidbody>();
  rb->useGravity = false;
  RaycastHit hit;
  // The direction has length 2 on purpose: the distance must still come out in metres. The box
  // centre is at z = 10 with half size 1, so its near face is at z = 9.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));
  EXPECT_NEAR(hit.distance, 9, 1e-5f);
  EXPECT_NEAR(Vector3::Distance(hit.point, {0, 0, 9}), 0, 1e-5f);
  EXPECT_NEAR(Vector3::Distance(hit.normal, {0, 0, -1}), 0, 1e-5f);
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.gameObject(), body);
  // The transform belongs to the body's object, whereas gameObject() above is the object that
  // holds the collider.
  EXPECT_EQ(hit.transform(), car->transform());
  EXPECT_EQ(hit.root(), car->transform());
  // The face is 9 m away, so a limit of 8.5 falls short. The same hit object is reused, still
  // filled from the first query, which is what lets the next line show that it gets cleared.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 8.5f)) << "beyond maxDistance";
  EXPECT_EQ(hit.collider, nullptr) << "a miss clears the hit";
}

TEST_F(RaycastTest, MasksTriggersAndTheColliderAroundTheOrigin) {
  int ground = Layers::NameToLayer("Ground");
  // The column along y, from the bottom: floor with its top at 0, crate from 2 to 4, trigger zone
  // from 5 to 7, ball from 8 to 10. The gaps keep each origin below inside one shape at most.
  BoxCollider* floor = StaticBox("Floor", {0, -1, 0}, {100, 2, 100});
  floor->gameObject()->SetLayer(ground);
  StaticBox("Crate", {0, 3, 0}, {2, 2, 2});
  BoxCollider* zone = StaticBox("Zone", {0, 6, 0}, {4, 2, 4});
  zone->isTrigger = true;
  SceneObject* ball = SceneObject::Create("Ball");
  ball->transform()->SetPosition({0, 9, 0});
  ball->AddComponent<SphereCollider>()->radius = 1;
  struct Case {
    const char* what;
    Vector3 origin;
    uint32_t mask;
    const char* expected;  // nullptr: no hit
  };
  // All rays go straight down. From the centre of the ball the ray must pass over the ball itself
  // and the trigger zone, and so lands on the crate. In the last Default row the crate surrounds
  // the origin and the floor is on another layer, which leaves nothing to hit.
  for (const Case& c : {
           Case{"first hit going down", {0, 20, 0}, Physics::kAllLayers, "Ball"},
           Case{"from inside the ball", {0, 9, 0}, Physics::kAllLayers, "Crate"},
           Case{"from inside the trigger", {0, 6, 0}, Physics::kAllLayers, "Crate"},
           Case{"from inside the crate", {0, 3, 0}, Physics::kAllLayers, "Floor"},
           Case{"ground only", {0, 20, 0}, Layers::GetMask({"Ground"}), "Floor"},
           Case{"default only, inside the crate", {0, 3, 0}, Layers::GetMask({"Default"}), nullptr},
           Case{"no layers", {0, 20, 0}, 0, nullptr},
       }) {
    RaycastHit hit;
    bool found = Physics::Raycast(c.origin, {0, -1, 0}, hit, 100, c.mask);
    EXPECT_EQ(found, c.expected != nullptr) << c.what;
    // The collider is read only after a real hit, since a miss leaves it null.
    if (found && c.expected) {
      EXPECT_EQ(hit.collider->name(), c.expected) << c.what;
    }
  }
}

TEST_F(RaycastTest, MeshCollidersAreHitFromBothSidesEvenFromInsideTheirBounds) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {0, 4, 0}};
  // The first two triangles form the flat base at y = 0. The third is a single slanted side,
  // rising from the edge at z = -5 to the apex at (0, 4, 0).
  mesh->triangles = {0, 2, 1, 1, 2, 3, 0, 1, 4};
  SceneObject* o = SceneObject::Create("Road");
  o->transform()->SetPosition({0, 1, 0});
  o->transform()->SetLocalScale({2, 1, 2});
  o->AddComponent<MeshCollider>()->sharedMesh = mesh;
  RaycastHit hit;
  // At z = 3 the slanted side is not in the way, as it covers z from -10 to 0 after scaling. The
  // ray therefore meets the base, lifted to y = 1 by the object's position.
  ASSERT_TRUE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1, 1e-5f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
  ASSERT_TRUE(Physics::Raycast({3, -5, 3}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1, 1e-5f);
  EXPECT_NEAR(hit.normal.y, -1, 1e-5f) << "the normal faces the ray";
  EXPECT_TRUE(Physics::Raycast({9.5f, 2, 0}, {0, -1, 0}, hit)) << "scaled to 10 m half width";
  EXPECT_FALSE(Physics::Raycast({10.5f, 2, 0}, {0, -1, 0}, hit));
  // Inside the pyramid's bounds and under its slanted face: still hit.
  ASSERT_TRUE(Physics::Raycast({0, 2, -1}, {0, 0, -1}, hit));
  // In world space the slanted side climbs from y = 1 at z = -10 to y = 5 at z = 0, so a ray at y
  // = 2 meets it at z = -7.5. The origin is within the mesh's bounds but must not count as inside
  // a solid.
  EXPECT_EQ(hit.collider->name(), "Road");
}

TEST_F(RaycastTest, RaycastIgnoringSkipsEveryColliderOfTheBody) {
  StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject* car = SceneObject::Create("Car");
  car->transform()->SetPosition({0, 1, 0});
  car->AddComponent<BoxCollider>()->size = {2, 0.5f, 4};
  // The bumper hangs at y = 0.5, between the car's box and the ground. If only the root's collider
  // were skipped, the second ray would stop here.
  Child(car, "Bumper", {0, -0.5f, 0})->AddComponent<CapsuleCollider>()->direction = 0;
  auto* rb = car->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 3, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody, rb);
  ASSERT_TRUE(Physics::RaycastIgnoring({0, 3, 0}, {0, -1, 0}, hit, 10, Physics::kAllLayers, rb));
  EXPECT_EQ(hit.collider->name(), "Ground");
  // From y = 3 to the ground's top at y = 0. The car's own top, at 1.25, would have given 1.75.
  EXPECT_NEAR(hit.distance, 3, 1e-5f);
}

TEST_F(RaycastTest, NearestWinsAndTiesGoToTheColliderMadeFirst) {
  // The farther box is made first, so creation order alone cannot decide the result. It matters
  // only between the two boxes that share one place, both with their near face at z = 4.
  StaticBox("Far", {0, 0, 10}, {2, 2, 2});
  StaticBox("Early", {0, 0, 5}, {2, 2, 2});
  StaticBox("Late", {0, 0, 5}, {2, 2, 2});
  RaycastHit hit;
  // Asking three times checks that the tie is settled the same way on each query.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "Early");
    EXPECT_NEAR(hit.distance, 4, 1e-5f);
  }
}

TEST_F(RaycastTest, RaysFollowBodiesThatMoveStepAfterStep) {
  // Bodies that move apart and cross over, for longer than the body tree keeps its shape: every
  // step each ray meets the body where it is now, never where it was.
  constexpr int kBodies = 6;
  std::vector<Rigidbody*> bodies;
  for (int k = 0; k < kBodies; ++k) {
    SceneObject* o = SceneObject::Create("Body " + std::to_string(k));
    o->transform()->SetPosition({static_cast<float>(k) * 3, 0, 0});
    o->AddComponent<BoxCollider>()->size = {1, 1, 1};
    auto* rb = o->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    bodies.push_back(rb);
  }
  RaycastHit hit;
  for (int step = 0; step < 40; ++step) {
    for (int k = 0; k < kBodies; ++k) {
      float x = static_cast<float>(k) * 3;
      // Even bodies go towards +z and odd ones towards -z at 1.5 m per step, so by step 39
      // neighbours are 117 m apart along z.
      float z = static_cast<float>(step) * (k % 2 == 0 ? 1.5f : -1.5f);
      // The move is only requested here. It is carried out by the step below, so all targets must
      // be set before it.
      bodies[static_cast<size_t>(k)]->MovePosition({x, 0, z});
    }
    Steps(1);
    for (int k = 0; k < kBodies; ++k) {
      float x = static_cast<float>(k) * 3;
      float z = static_cast<float>(step) * (k % 2 == 0 ? 1.5f : -1.5f);
      ASSERT_TRUE(Physics::Raycast({x, 10, z}, {0, -1, 0}, hit)) << "step " << step;
      EXPECT_EQ(hit.rigidbody, bodies[static_cast<size_t>(k)]) << "step " << step;
      // From y = 10 down to the top of a 1 m box centred at 0.
      EXPECT_NEAR(hit.distance, 9.5f, 1e-4f) << "step " << step;
      // Columns are 3 m apart and boxes 1 m wide, so a ray 5 m further along z in the same column
      // cannot meet a neighbour.
      EXPECT_FALSE(Physics::Raycast({x, 10, z + 5}, {0, -1, 0}, hit))
          << "nothing where no body is now, step " << step;
    }
  }
}

TEST_F(RaycastTest, DegenerateRaysHitNothing) {
  StaticBox("Wall", {0, 0, 5}, {2, 2, 2});
  float nan = std::nanf("");
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, nan}));
  EXPECT_FALSE(Physics::Raycast({nan, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, nan));
  // The one valid ray: an infinite limit is accepted, and the hit proves the wall is really in the
  // way, so the misses around it come from the bad input.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, Mathf::Infinity));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 0.0f));
}

}  // namespace
}  // namespace apex
