// Rigid bodies in the world: resting contact, force modes, drag, constraints, moves, pushes from
// game code, sleeping, centre of mass, and bodies joining and leaving.
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "physics_fixture.h"
#include "platform/core/layers.h"
#include "platform/core/scene_loader.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/sphere_collider.h"

namespace apex {
namespace {

using testing::PhysicsTest;

// Drives bodies through whole simulation steps and compares the outcome with values worked out by
// hand. A test builds its scene with the fixture's StaticBox, BoxBody and Child helpers, changes
// bodies, colliders or transforms, and calls Steps, where queued forces and moves are applied; 50
// steps make one second. Results are read back from transforms and velocities, from ray casts, or
// from the collider and body counts of World(). Scene and loader state lives in the shared
// Runtime, so tests that loop over cases or install a loader clean up after themselves.
class RigidbodyTest : public PhysicsTest {};

/// A square of two triangles (no thickness) centred at `center`, facing `normalAxis`.
std::shared_ptr<Mesh> Quad(float half, int normalAxis) {
  auto mesh = std::make_shared<Mesh>();
  for (int i = 0; i < 4; ++i) {
    // The two low bits of i pick the corner: 0 is (-,-), 1 is (+,-), 2 is (-,+) and 3 is (+,+).
    // Axis 1 lays the square flat in xz; any other value stands it up in xy.
    float a = (i & 1) ? half : -half, b = (i & 2) ? half : -half;
    mesh->vertices.push_back(normalAxis == 1 ? Vector3(a, 0, b) : Vector3(a, b, 0));
  }
  // Both triangles share the edge between corners 1 and 2 and are wound the same way, so their
  // normals agree.
  mesh->triangles = {0, 2, 1, 1, 2, 3};
  return mesh;
}

TEST_F(RigidbodyTest, FallingBoxRestsOnStaticGroundWithoutTunnelling) {
  // The ground's top is at y = 0, as a thin box or as a triangle mesh without thickness; a unit
  // box rests with its centre at 0.5.
  for (bool meshGround : {false, true}) {
    for (float height : {1.0f, 5.0f, 20.0f, 60.0f}) {
      // Each case starts from a fresh runtime; otherwise the ground and box of the previous one
      // would still be there.
      Runtime::Get().Reset();
      if (meshGround) {
        SceneObject::Create("Ground")->AddComponent<MeshCollider>()->sharedMesh = Quad(20, 1);
      } else {
        StaticBox("Ground", {0, -0.1f, 0}, {40, 0.2f, 40});
      }
      Rigidbody* box = BoxBody("Box", {0, height, 0});
      float lowest = height;
      // Eight seconds. The drop from 60 m takes about 3.5 s, and the box lands at some 34 m/s, or
      // 0.68 m per step, which is more than the 0.2 m thickness of the box ground.
      for (int i = 0; i < 50 * 8; ++i) {
        Steps(1);
        // The lowest point is tracked after each step because a box that sank deep and was pushed
        // out again would look fine at the end.
        lowest = std::min(lowest, box->transform()->position().y);
      }
      std::string what = (meshGround ? "mesh, " : "box, ") + std::to_string(height) + " m";
      // With a half height of 0.5, this allows a brief overlap of less than 0.45 m and keeps the
      // centre above the surface.
      EXPECT_GT(lowest, 0.05f) << what;
      EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f) << what;
      EXPECT_LT(box->velocity().magnitude(), 0.05f) << what;
    }
  }
}

TEST_F(RigidbodyTest, FastBodyStopsAtAThinWall) {
  // 100 m/s is 2 m per step against a wall of no thickness.
  SceneObject* wall = SceneObject::Create("Wall");
  wall->transform()->SetPosition({0, 0, 10});
  wall->AddComponent<MeshCollider>()->sharedMesh = Quad(5, 2);
  // Per step these speeds cover 0.4, 2 and 6 m. At the two higher ones the 0.5 m box could be in
  // front of the wall in one step and wholly behind it in the next, without ever overlapping it.
  for (float speed : {20.0f, 100.0f, 300.0f}) {
    Rigidbody* box = BoxBody("Box", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    box->useGravity = false;
    box->SetVelocity({0, 0, speed});
    // One second is enough for even the slowest box to travel 20 m, twice the way to the wall, if
    // nothing stopped it.
    Steps(50);
    EXPECT_LT(box->transform()->position().z, 10) << speed << " m/s";
    Object::Destroy(box->gameObject());
    // Lets the destroyed box leave the world before the next one starts from the same place.
    Steps(1);
  }
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityOverOneStep) {
  // Mass 2 kg, a sphere of radius 0.5 (inertia 0.4 m r^2 = 0.2), one step of 0.02 s.
  struct Case {
    ForceMode mode;
    float linear;   // expected velocity change for 10 N-ish along x
    float angular;  // expected spin change for 1 N*m-ish about y
  };
  // In numbers, linear then angular: Force 0.1 and 0.1, Acceleration 0.2 and 0.02, Impulse 5 and
  // 5, VelocityChange 10 and 1. Mass and inertia count for Force and Impulse, step length for
  // Force and Acceleration.
  for (Case c :
       {Case{ForceMode::Force, 10 / 2.0f * 0.02f, 1 / 0.2f * 0.02f},
        Case{ForceMode::Acceleration, 10 * 0.02f, 1 * 0.02f},
        Case{ForceMode::Impulse, 10 / 2.0f, 1 / 0.2f}, Case{ForceMode::VelocityChange, 10, 1}}) {
    Runtime::Get().Reset();
    SceneObject* o = SceneObject::Create("Ball");
    o->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    rb->angularDrag = 0;
    // Raised so that the 5 rad/s of the impulse case is not cut by the spin limit. Angular drag is
    // off for the same reason: nothing else may alter the expected values.
    rb->maxAngularVelocity = 100;
    Steps(1);
    rb->AddForce({10, 0, 0}, c.mode);
    rb->AddTorque({0, 1, 0}, c.mode);
    EXPECT_EQ(rb->velocity(), Vector3::zero()) << "forces wait for the step";
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.linear, 1e-5f) << static_cast<int>(c.mode);
    EXPECT_NEAR(rb->angularVelocity().y, c.angular, 1e-4f) << static_cast<int>(c.mode);
    // A second step without new forces. If the first force had stayed queued, the Force case would
    // read 0.2 here in place of 0.1.
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.linear, 1e-5f) << "applied once, then cleared";
  }
}

TEST_F(RigidbodyTest, ForceAtPositionAddsTorqueAboutTheCentreOfMass) {
  SceneObject* o = SceneObject::Create("Ball");
  o->transform()->SetPosition({3, 0, 0});
  o->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* rb = o->AddComponent<Rigidbody>();
  rb->mass = 2;
  rb->useGravity = false;
  rb->angularDrag = 0;
  rb->maxAngularVelocity = 100;
  Steps(1);
  // An impulse along z at +x from the centre spins the body about -y.
  rb->AddForceAtPosition({0, 0, 1}, {3.5f, 0, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(rb->velocity().z, 0.5f, 1e-5f);
  // The arm is (0.5, 0, 0) and the impulse (0, 0, 1), so their cross product is (0, -0.5, 0).
  // Divided by the inertia of 0.2 this gives -2.5 rad/s.
  EXPECT_NEAR(rb->angularVelocity().y, -0.5f / 0.2f, 1e-4f);
  // Measured from the current centre of mass, as the body has moved on by a step. The linear
  // velocity is along z, so the x part comes from the spin alone: -2.5 rad/s at an arm of 1 m.
  Vector3 v = rb->GetPointVelocity(rb->worldCenterOfMass() + Vector3(0, 0, 1));
  EXPECT_NEAR(v.x, -2.5f, 1e-3f) << "spin about -y moves +z points towards -x";
}

TEST_F(RigidbodyTest, DragDividesVelocityEveryStep) {
  Rigidbody* rb = BoxBody("Box", {0, 0, 0});
  rb->useGravity = false;
  rb->drag = 2;
  rb->angularDrag = 5;
  rb->SetVelocity({10, 0, 0});
  rb->SetAngularVelocity({0, 1, 0});
  Steps(1);
  // 10 / 1.04 is about 9.615, and the spin below becomes 1 / 1.1, about 0.909. Subtracting drag *
  // step * velocity instead would give 9.6 and 0.9, outside the tolerances.
  EXPECT_NEAR(rb->velocity().x, 10 / (1 + 0.02f * 2), 1e-4f);
  EXPECT_NEAR(rb->angularVelocity().y, 1 / (1 + 0.02f * 5), 1e-5f);
  // With drag off, the spin limit is the one thing left that can bring 3 rad/s down to 0.5.
  rb->maxAngularVelocity = 0.5f;
  rb->angularDrag = 0;
  rb->SetAngularVelocity({0, 3, 0});
  Steps(1);
  EXPECT_NEAR(rb->angularVelocity().magnitude(), 0.5f, 1e-5f);
}

TEST_F(RigidbodyTest, ConstraintsFreezeRotationAboutTheBodysOwnAxes) {
  // Turned 90 degrees about y, the body's z axis lies along world x.
  Rigidbody* rb = BoxBody("Box", {0, 0, 0}, {1, 1, 2});
  rb->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  rb->useGravity = false;
  rb->angularDrag = 0;
  rb->SetConstraints(RigidbodyConstraints::FreezeRotationZ);
  Steps(1);
  rb->AddTorque({5, 0, 0}, ForceMode::VelocityChange);  // about the body's z: frozen
  Steps(5);
  // The whole spin is checked, so the frozen torque must not leak into another axis either.
  EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-6f);
  EXPECT_NEAR(Quaternion::Angle(rb->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0,
              1e-3f);
  rb->AddTorque({0, 0, 2}, ForceMode::VelocityChange);  // about the body's -x: free
  Steps(5);
  EXPECT_NEAR(rb->angularVelocity().z, 2, 1e-4f);
  // Torque about every axis: the spin never gains a part along the frozen axis.
  rb->SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  // The body still turns at 2 rad/s about its own x, which has just been frozen too. The loop
  // below thus also checks that existing spin along a newly frozen axis is removed.
  rb->AddTorque({3, 3, 3}, ForceMode::Impulse);
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    // Turns the world spin into the body's frame. The body has rotated, so its frozen axes no
    // longer match the world axes and must be worked out again after each step.
    Vector3 local = Quaternion::Inverse(rb->rotation()) * rb->angularVelocity();
    ASSERT_NEAR(local.x, 0, 1e-5f);
    ASSERT_NEAR(local.z, 0, 1e-5f);
  }
  rb->SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
  // Gravity is switched on to give the frozen y something to resist: ten steps of free fall would
  // lower the body by about 0.2 m.
  rb->useGravity = true;
  float y = rb->transform()->position().y;
  Steps(10);
  EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
  EXPECT_FLOAT_EQ(rb->transform()->position().y, y) << "frozen y does not fall";
}

TEST_F(RigidbodyTest, MovePositionTakesEffectAtTheNextStep) {
  Rigidbody* kinematic = BoxBody("Mover", {0, 0, 0});
  kinematic->isKinematic = true;
  Rigidbody* dynamic = BoxBody("Free", {5, 0, 0});
  dynamic->useGravity = false;
  Steps(1);
  kinematic->MovePosition({0, 0, 1});
  kinematic->MoveRotation(Quaternion::Euler(0, 30, 0));
  dynamic->MovePosition({5, 2, 0});
  EXPECT_EQ(kinematic->transform()->position(), Vector3::zero()) << "not before the step";
  Steps(1);
  EXPECT_NEAR(Vector3::Distance(kinematic->transform()->position(), {0, 0, 1}), 0, 1e-5f);
  EXPECT_NEAR(Quaternion::Angle(kinematic->transform()->rotation(), Quaternion::Euler(0, 30, 0)), 0,
              0.01f);
  // 1 m in one step of 0.02 s is 50 m/s.
  EXPECT_NEAR(kinematic->velocity().z, 1 / kStep, 1e-2f) << "a kinematic move has a velocity";
  EXPECT_NEAR(Vector3::Distance(dynamic->transform()->position(), {5, 2, 0}), 0, 1e-5f);
  EXPECT_EQ(dynamic->velocity(), Vector3::zero()) << "a dynamic body is placed, not flung";
  Steps(1);
  EXPECT_NEAR(kinematic->velocity().z, 0, 1e-4f) << "no move, no velocity";
}

TEST_F(RigidbodyTest, KinematicBodyPushesDynamicOnesAndIgnoresForces) {
  StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  Rigidbody* pusher = BoxBody("Pusher", {0, 0.5f, 0});
  pusher->isKinematic = true;
  Rigidbody* box = BoxBody("Box", {1.2f, 0.5f, 0});
  // Gives the box time to settle first. There is a gap of 0.2 m between the two, so nothing
  // touches yet.
  Steps(10);
  pusher->AddForce({1000, 0, 0});
  for (int i = 1; i <= 50; ++i) {
    // 4 cm per step is 2 m/s, ending at x = 2. The target is absolute, computed from i, so errors
    // do not add up.
    pusher->MovePosition({0.04f * static_cast<float>(i), 0.5f, 0});
    Steps(1);
  }
  EXPECT_NEAR(pusher->transform()->position().x, 2.0f, 1e-4f) << "forces do not move it";
  // Two touching unit boxes have centres 1 m apart, which puts the box at 3 or beyond. The limit
  // of 2.9 leaves 0.1 m for overlap.
  EXPECT_GT(box->transform()->position().x, 2.9f) << "pushed ahead of the pusher";
}

TEST_F(RigidbodyTest, TransformsMovedByGameCodeArePushedToTheSimulation) {
  StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  Rigidbody* box = BoxBody("Box", {0, 0.5f, 0});
  BoxCollider* wall = StaticBox("Wall", {0, 0.5f, 10}, {4, 1, 1});
  Steps(20);
  // The box has been lying on the ground until now. Position and velocity are both set before the
  // step, which then adds 1 m/s * 0.02 s to x.
  box->transform()->SetPosition({5, 3, 0});
  box->SetVelocity({1, 0, 0});
  Steps(1);
  EXPECT_NEAR(box->transform()->position().x, 5.02f, 1e-3f) << "teleported, velocity kept";
  EXPECT_LT(box->transform()->position().y, 3);
  // A static collider moved by game code is where ray casts and contacts look next step.
  EXPECT_TRUE(Physics::Raycast({0, 0.5f, 5}, {0, 0, 1}, 10));
  // The wall is 4 m wide, so a shift of 20 m takes it clear of the first ray. The two casts after
  // the step check that it is gone from the old place and present at the new one.
  wall->transform()->SetPosition({20, 0.5f, 10});
  Steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 0.5f, 5}, {0, 0, 1}, 10));
  EXPECT_TRUE(Physics::Raycast({20, 0.5f, 5}, {0, 0, 1}, 10));
}

TEST_F(RigidbodyTest, SettledBodySleepsAndWakesOnRequestOrForce) {
  StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  Rigidbody* box = BoxBody("Box", {0, 1, 0});
  Steps(25);
  EXPECT_FALSE(box->IsSleeping()) << "still falling";
  Steps(50 * 5);
  ASSERT_TRUE(box->IsSleeping());
  float y = box->transform()->position().y;
  Steps(50);
  // Exact equality is intended: a sleeping body must not drift at all.
  EXPECT_EQ(box->transform()->position().y, y);
  box->WakeUp();
  EXPECT_FALSE(box->IsSleeping());
  Steps(50 * 5);
  EXPECT_TRUE(box->IsSleeping()) << "settles again";
  box->AddForce({0, 0, 50}, ForceMode::Impulse);
  // Adding a force wakes the body at once, while the velocity it causes appears after the next
  // step.
  EXPECT_FALSE(box->IsSleeping());
  Steps(1);
  EXPECT_GT(box->velocity().z, 1);
  box->Sleep();
  EXPECT_TRUE(box->IsSleeping());
  // Sleep drops the remaining velocity, so a later wake-up does not resume the old motion.
  EXPECT_EQ(box->velocity(), Vector3::zero());
}

TEST_F(RigidbodyTest, ParkedCarFallsAsleepADrivenOneNever) {
  StaticBox("Ground", {0, -0.5f, 0}, {400, 1, 400});
  Rigidbody* car = BoxBody("Car", {0, 0.9f, 0}, {1.6f, 0.6f, 3.6f}, 1000);
  std::vector<PhysicsWheel*> wheels;
  for (int i = 0; i < 4; ++i) {
    SceneObject* w =
        Child(car->gameObject(), "Wheel", {i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.3f : -1.3f});
    wheels.push_back(w->AddComponent<PhysicsWheel>());
    wheels.back()->radius = 0.35f;
  }
  Steps(50 * 8);
  EXPECT_TRUE(car->IsSleeping()) << "settled on its suspension";
  Vector3 parked = car->transform()->position();
  Steps(50);
  EXPECT_EQ(car->transform()->position(), parked);
  // The torque is set while the car sleeps, without a call to WakeUp. The wheels have to get it
  // moving by themselves.
  for (PhysicsWheel* w : wheels) w->motorTorque = 300;
  for (int i = 0; i < 50 * 10; ++i) {
    Steps(1);
    // Asserted after every step, including the first ones, when the car is still slow enough to be
    // taken for a parked one.
    ASSERT_FALSE(car->IsSleeping()) << "driven, step " << i;
  }
  EXPECT_GT(car->velocity().magnitude(), 2);
}

TEST_F(RigidbodyTest, CompoundOfChildCollidersHasItsMassPropertiesAndCentre) {
  // Two equal unit boxes at local x = 0 and x = 2: the centre of mass is between them.
  SceneObject* root = SceneObject::Create("Body");
  root->AddComponent<BoxCollider>();
  // The child has no body of its own, so its collider joins the one on the root, as the counts of
  // one body and two colliders show.
  Child(root, "Side", {2, 0, 0})->AddComponent<BoxCollider>();
  auto* rb = root->AddComponent<Rigidbody>();
  rb->mass = 2;
  rb->useGravity = false;
  Steps(1);
  EXPECT_EQ(World().bodyCount(), 1);
  EXPECT_EQ(World().colliderCount(), 2);
  EXPECT_NEAR(Vector3::Distance(rb->centerOfMass(), {1, 0, 0}), 0, 1e-5f);
  // Each box: m (1 + 1) / 12 about its own centre, plus m d^2 off the axis through x = 1.
  Vector3 inertia = rb->inertiaTensor();
  // Each box has half of the 2 kg. The x axis runs through both centres, so no offset term is
  // added: 2 * 1/6. About y and z each box lies 1 m off, giving 2 * (1/6 + 1), about 2.333.
  EXPECT_NEAR(inertia.x, 2 * (2.0f / 12), 1e-5f);
  EXPECT_NEAR(inertia.y, 2 * (2.0f / 12 + 1), 1e-5f);
  EXPECT_NEAR(inertia.z, 2 * (2.0f / 12 + 1), 1e-5f);
  uint64_t version = rb->massPropertiesVersion();
  rb->SetCenterOfMass({0, -0.5f, 0});
  // The version has to grow when the centre is overridden, so that a reader comparing version
  // numbers notices the change.
  EXPECT_GT(rb->massPropertiesVersion(), version);
  EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), {0, -0.5f, 0}), 0, 1e-5f);
  EXPECT_EQ(rb->transform()->position(), Vector3::zero()) << "the body does not jump";
  rb->ResetCenterOfMass();
  // Resetting returns to the centre derived from the colliders.
  EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), {1, 0, 0}), 0, 1e-5f);
  // A spin about the centre of mass turns the body about x = 1.
  rb->SetAngularVelocity({0, 1, 0});
  Steps(25);
  EXPECT_NEAR(Vector3::Distance(rb->worldCenterOfMass(), {1, 0, 0}), 0, 1e-4f);
  // The root's origin is 1 m from the centre of mass, so half a radian of turn moves it by about
  // 0.5 m. The limit of 0.3 leaves room for spin lost on the way.
  EXPECT_GT(Vector3::Distance(rb->transform()->position(), Vector3::zero()), 0.3f);
}

TEST_F(RigidbodyTest, CollidersJoinAndLeaveWithTheirComponentsAndObjects) {
  SceneObject* root = SceneObject::Create("Body");
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  SceneObject* part = Child(root, "Part", {0, 0, 3});
  auto* box = part->AddComponent<BoxCollider>();
  BoxCollider* wall = StaticBox("Wall", {10, 0, 0}, {1, 1, 1});
  // No step has run yet: the counts change as soon as components are added, and the same goes for
  // the enabling and activating below.
  EXPECT_EQ(World().colliderCount(), 2);
  EXPECT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 20));
  box->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 20));
  box->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 20));
  part->SetActive(false);
  // What remains is the wall.
  EXPECT_EQ(World().colliderCount(), 1);
  part->SetActive(true);
  Object::Destroy(wall->gameObject());
  // Unlike disabling, destroying is checked only after a step. The remaining collider is now the
  // part's.
  Steps(1);
  EXPECT_EQ(World().colliderCount(), 1);
  // Without its body the part's collider becomes static; with a body again it moves along.
  rb->SetEnabled(false);
  EXPECT_EQ(World().bodyCount(), 0);
  // The collider outlives its body's membership, since it belongs to the part, which is still
  // active.
  EXPECT_EQ(World().colliderCount(), 1);
  rb->SetEnabled(true);
  rb->SetVelocity({1, 0, 0});
  Steps(10);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0.2f, 0, -5}, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.rigidbody, rb);
  // The part's centre is at z = 3 with a half size of 0.5.
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-4f);
  Object::Destroy(root);
  Steps(1);
  EXPECT_EQ(World().bodyCount(), 0);
  // Destroying the root takes the child and its collider along.
  EXPECT_EQ(World().colliderCount(), 0);
}

TEST_F(RigidbodyTest, FieldEditsAtRunTimeTakeEffectAtTheNextStep) {
  SceneObject* root = SceneObject::Create("Body");
  auto* rb = root->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  SceneObject* part = Child(root, "Part", {0, 0, 5});
  auto* box = part->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  box->size = {1, 1, 3};
  // The centre moves from 5 to 6 while the half length grows from 0.5 to 1.5, so the near face
  // stays at z = 4.5. An edit that was missed would show up as 10.5 or 8.5.
  part->transform()->SetLocalPosition({0, 0, 6});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f) << "grown by 1 m towards the ray, moved 1 m away";
  part->transform()->SetLocalScale({1, 1, 2});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
  // A half length of 3 around z = 6 puts the near face at z = 3, 8 m from the origin of the ray.
  EXPECT_NEAR(hit.distance, 8, 1e-4f) << "scaled to 6 m long";
  box->isTrigger = true;
  Steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit)) << "ray casts skip triggers";
  // Kinematic and back: a held body falls again once dynamic.
  box->isTrigger = false;
  Steps(10);
  EXPECT_EQ(root->transform()->position(), Vector3::zero());
  // Writes the field directly, while the switch back below uses the setter; both ways have to
  // work.
  rb->isKinematic = false;
  Steps(10);
  EXPECT_LT(root->transform()->position().y, -0.1f);
  rb->SetIsKinematic(true);
  float y = root->transform()->position().y;
  Steps(10);
  // The speed gained while falling must not carry the body on once it is kinematic again.
  EXPECT_EQ(root->transform()->position().y, y);
}

TEST_F(RigidbodyTest, StaticCollidersFollowEveryChangeAboveThemAtTheNextStep) {
  // A static box 1 m deep, 10 m down +z, two levels below the root it moves with.
  SceneObject* root = SceneObject::Create("Root");
  SceneObject* mid = Child(root, "Mid", Vector3::zero());
  SceneObject* part = Child(mid, "Part", {0, 0, 10});
  auto* box = part->AddComponent<BoxCollider>();
  SceneObject* other = SceneObject::Create("Other");
  other->transform()->SetPosition({0, 50, 0});
  // A mask with one bit, so that moving the part to another layer hides it from these rays.
  const uint32_t defaultOnly = 1u << static_cast<unsigned>(Layers::NameToLayer("Default"));
  struct Case {
    const char* what;
    std::function<void()> change;
    Vector3 origin;       ///< of a ray along +z on the Default layer
    float distance;       ///< to the first hit; negative for none
  };
  // The changes add up, so the order of the rows matters. The half turn puts the box at z = -10;
  // scaling the root by 2 moves it to -20 and makes it 2 m deep, so its near face is at -21, 9 m
  // from -30. Resizing to 3 makes it 6 m deep, with the face at -23 and a distance of 7.
  const Case cases[] = {
      {"as placed", [] {}, {0, 0, 0}, 9.5f},
      {"root moved", [&] { root->transform()->SetPosition({5, 0, 0}); }, {5, 0, 0}, 9.5f},
      {"the old place is empty", [] {}, {0, 0, 0}, -1},
      {"middle turned half round",
       [&] { mid->transform()->SetLocalRotation(Quaternion::Euler({0, 180, 0})); },
       {5, 0, -20}, 9.5f},
      {"root scaled", [&] { root->transform()->SetLocalScale({1, 1, 2}); }, {5, 0, -30}, 9},
      {"moved under another parent, world pose kept",
       [&] { mid->transform()->SetParent(other->transform(), true); }, {5, 0, -30}, 9},
      {"new parent moved", [&] { other->transform()->SetPosition({0, 60, 0}); }, {5, 10, -30}, 9},
      {"layer changed", [&] { part->SetLayer(Layers::NameToLayer("Ground")); }, {5, 10, -30}, -1},
      {"layer back", [&] { part->SetLayer(Layers::NameToLayer("Default")); }, {5, 10, -30}, 9},
      {"resized", [&] { box->size = {1, 1, 3}; }, {5, 10, -30}, 7},
      {"made a trigger", [&] { box->isTrigger = true; }, {5, 10, -30}, -1},
      {"solid again", [&] { box->isTrigger = false; }, {5, 10, -30}, 7},
  };
  for (const Case& c : cases) {
    c.change();
    // Changes to static colliders are picked up in the step, so the ray must come after it.
    Steps(1);
    RaycastHit hit;
    bool hitSomething = Physics::Raycast(c.origin, {0, 0, 1}, hit, 100, defaultOnly);
    EXPECT_EQ(hitSomething, c.distance >= 0) << c.what;
    if (hitSomething && c.distance >= 0) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    }
  }
  // The watch counts move with the subtree and go when the collider does.
  EXPECT_EQ(root->transform()->watchers(), 0u);
  // The single collider below now counts for its new ancestor and no longer for the old root. A
  // count left behind would keep the old root watched for a subtree it has lost.
  EXPECT_EQ(other->transform()->watchers(), 1u);
  box->SetEnabled(false);
  Steps(1);
  EXPECT_EQ(other->transform()->watchers(), 0u);
}

/// Loads every name as an empty scene.
class EmptySceneLoader : public SceneLoader {
 public:
  bool Exists(std::string_view) override { return true; }
  Result<std::unique_ptr<PreparedScene>> Prepare(std::string_view) override {
    return std::make_unique<PreparedScene>();
  }
  // Adds nothing to the scene, so a body found after the load can only be one that was kept.
  Status Build(PreparedScene&, Scene&) override { return {}; }
  std::vector<std::string> SceneNames() override { return {"Next"}; }
};

TEST_F(RigidbodyTest, BodiesKeptAcrossASceneLoadGoOnSimulating) {
  Runtime::Get().SetSceneLoader(std::make_shared<EmptySceneLoader>());
  Rigidbody* kept = BoxBody("Kept", {0, 50, 0});
  BoxBody("Gone", {5, 50, 0});
  Steps(10);
  Object::DontDestroyOnLoad(kept->gameObject());
  Vector3 before = kept->velocity();
  SceneManager::LoadScene("Next");
  // The load is requested above and is in effect after this step, which also simulates the kept
  // body once.
  Steps(1);
  EXPECT_EQ(World().bodyCount(), 0) << "the new scene's world is empty";
  // Exactly one step of gravity, about 0.196 m/s, on top of the speed from before the load. Losing
  // the velocity would leave the body close to rest.
  EXPECT_NEAR(kept->velocity().y, before.y - 9.81f * kStep, 1e-3f) << "velocity carried over";
  float y = kept->transform()->position().y;
  Steps(10);
  // Already falling at about 2.2 m/s, the body drops some 0.65 m in ten steps. From rest it would
  // manage about 0.2 m, so the limit of 0.5 tells the two apart.
  EXPECT_LT(kept->transform()->position().y, y - 0.5f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 60, 0}, {0, -1, 0}, hit));
  // The kept body is missing from the count of World() but must still be found by ray casts.
  EXPECT_EQ(hit.rigidbody, kept);
  // The loader is held by the shared runtime and would otherwise stay in place for later tests.
  Runtime::Get().SetSceneLoader(nullptr);
}

TEST_F(RigidbodyTest, InstantiatedBodiesAreIndependentCopies) {
  StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  Rigidbody* original = BoxBody("Crate", {0, 3, 0});
  Steps(5);
  auto* copy = Object::Instantiate(original);
  // Moved before any step runs, as the copy would otherwise overlap the original and the two would
  // push each other apart.
  copy->transform()->SetPosition({5, 3, 0});
  Steps(1);
  EXPECT_EQ(World().bodyCount(), 2);
  // Three seconds; the drop of 2.5 m takes about 0.7 s, and the rest is for settling.
  Steps(150);
  EXPECT_NEAR(original->transform()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(copy->transform()->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(copy->transform()->position().x, 5, 0.02f);
}

TEST_F(RigidbodyTest, BadInputIsRefusedWithALogLine) {
  Rigidbody* rb = BoxBody("Box", {0, 0, 0});
  Steps(1);
  float nan = std::nanf("");
  rb->SetVelocity({nan, 0, 0});
  rb->AddForce({0, nan, 0});
  rb->MovePosition({0, 0, nan});
  rb->SetMass(-1);
  Steps(2);
  // A NaN that got into the force would spread through velocity to position within these steps,
  // and stay there.
  EXPECT_TRUE(std::isfinite(rb->transform()->position().y));
  EXPECT_TRUE(log.Contains("Rigidbody.SetVelocity on Box: non-finite value ignored"));
  EXPECT_TRUE(log.Contains("Rigidbody.AddForce on Box: non-finite value ignored"));
  EXPECT_TRUE(log.Contains("Rigidbody.MovePosition on Box: non-finite value ignored"));
  EXPECT_TRUE(log.Contains("Rigidbody.SetMass on Box: mass must be above 0"));
  // The refused value leaves the earlier mass in place.
  EXPECT_EQ(rb->mass, 1);
}

}  // namespace
}  // namespace apex
