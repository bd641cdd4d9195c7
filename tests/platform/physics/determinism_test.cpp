// The same scene and inputs give bit-identical physics: a minute of stacking, rolling, pushing,
// triggers, a layer change and a four-wheeled car, run twice.
#include <gtest/gtest.h>

#include <cstring>

#include "physics_fixture.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/sphere_collider.h"

namespace apex {
namespace {

using testing::EventRecorder;
using testing::PhysicsTest;

/// Pushes its body with seeded random forces and moves a kinematic platform every step.
class Shaker : public Component {
  APEX_COMPONENT(Shaker)

 public:
  // Plain pointers the scene's objects own; RunMinute hands over crates, balls and dumbbell but
  // not the car.
  std::vector<Rigidbody*> bodies;
  // Must be set before the first step, since FixedUpdate uses it without a check.
  Rigidbody* platform = nullptr;
  // Counts steps instead of reading a clock, so the platform's path depends on nothing but the
  // number of steps run.
  int step = 0;
  void FixedUpdate() override {
    ++step;
    // The order of the list decides which body gets which random draw, so it must be the same in
    // both runs. The braces also fix the order of the x, y and z draws: a braced list is evaluated
    // left to right, unlike function arguments.
    for (Rigidbody* rb : bodies)
      if (Random::value() < 0.05f)
        rb->AddForceAtPosition({Random::Range(-200.0f, 200.0f), Random::Range(0.0f, 300.0f),
                                Random::Range(-200.0f, 200.0f)},
                               rb->worldCenterOfMass() + Vector3(0.3f, 0.2f, -0.1f));
    // 0.02 matches the fixture's kStep, so t is in simulated seconds. The platform swings between
    // x = 5 and x = 11; at step 1 it is sent to about 8.06.
    float t = static_cast<float>(step) * 0.02f;
    platform->MovePosition({8 + 3 * std::sin(t), 0.25f, 0});
  }
};

// Folds bytes into a running hash; each result feeds the next call, so order counts as well as
// content. It compares bits, not values: 0.0 and -0.0 hash differently. Overflow wraps, as
// unsigned arithmetic defines.
uint64_t Mix(uint64_t h, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

class DeterminismTest : public PhysicsTest {
 protected:
  uint64_t RunMinute() {
    // Both runs must start from the same point: the reset drops the scene of the run before, and
    // the fixed seed makes Shaker's draws repeat.
    Runtime::Get().Reset();
    Random::InitState(1234);
    // Uneven mesh ground with a box floor under it.
    auto mesh = std::make_shared<Mesh>();
    // 16 x 16 quads of 4 m need 17 x 17 vertices and cover -32 to 32 in x and z, with heights
    // within 0.3 m of zero.
    const int n = 16;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x)
        mesh->vertices.push_back({static_cast<float>(x - n / 2) * 4,
                                  0.3f * std::sin(x * 1.3f) * std::cos(z * 0.7f),
                                  static_cast<float>(z - n / 2) * 4});
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // A row holds n + 1 = 17 vertices, so quad (0, 0) becomes triangles 0, 17, 1 and 1, 17,
        // 18, both wound to face up.
        uint32_t i = static_cast<uint32_t>(z * (n + 1) + x);
        mesh->triangles.insert(mesh->triangles.end(),
                               {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
      }
    SceneObject* ground = SceneObject::Create("Ground");
    ground->AddComponent<MeshCollider>()->sharedMesh = mesh;
    ground->SetLayer(Layers::NameToLayer("Ground"));
    StaticBox("Floor", {0, -2, 0}, {80, 1, 80});
    BoxCollider* gate = StaticBox("Gate", {0, 1, 6}, {12, 3, 1});
    gate->isTrigger = true;
    auto* gateEvents = gate->gameObject()->AddComponent<EventRecorder>();

    std::vector<Rigidbody*> bodies;
    // Crates 1 m high spaced 1.05 m apart drop 5 cm onto each other, each 0.1 m further along x,
    // so the stack leans.
    for (int i = 0; i < 6; ++i) bodies.push_back(BoxBody("Crate", {0.1f * i, 1 + 1.05f * i, 0}));
    for (int i = 0; i < 4; ++i) {
      SceneObject* ball = SceneObject::Create("Ball");
      ball->transform()->SetPosition({-6 + 2.0f * i, 3, -4});
      ball->AddComponent<SphereCollider>()->radius = 0.4f;
      auto* rb = ball->AddComponent<Rigidbody>();
      rb->SetVelocity({0, 0, 3});
      bodies.push_back(rb);
    }
    SceneObject* dumbbell = SceneObject::Create("Dumbbell");
    dumbbell->transform()->SetPosition({4, 2, -6});
    dumbbell->AddComponent<CapsuleCollider>()->direction = 0;
    // The end has a collider but no Rigidbody; the body goes on the parent, after both colliders
    // exist.
    Child(dumbbell, "End", {1.2f, 0, 0})->AddComponent<SphereCollider>()->radius = 0.6f;
    bodies.push_back(dumbbell->AddComponent<Rigidbody>());
    Rigidbody* platform = BoxBody("Platform", {8, 0.25f, 0}, {3, 0.5f, 3});
    platform->isKinematic = true;

    // A car: box body on four wheels, driving in a circle.
    Rigidbody* car = BoxBody("Car", {-10, 1.2f, 8}, {1.6f, 0.6f, 3.6f}, 1000);
    std::vector<PhysicsWheel*> wheels;
    for (int i = 0; i < 4; ++i) {
      SceneObject* w =
          Child(car->gameObject(), "Wheel", {i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.3f : -1.3f});
      auto* wheel = w->AddComponent<PhysicsWheel>();
      wheel->radius = 0.35f;
      wheels.push_back(wheel);
    }
    auto* shaker = SceneObject::Create("Shaker")->AddComponent<Shaker>();
    // Copied before the car joins the list: the car is hashed below but gets no random pushes.
    shaker->bodies = bodies;
    shaker->platform = platform;
    bodies.push_back(car);

    uint64_t h = 14695981039346656037ull;
    for (int frame = 0; frame < 3000; ++frame) {
      for (int i = 0; i < 4; ++i) {
        wheels[static_cast<size_t>(i)]->motorTorque = i >= 2 ? 400.0f : 0.0f;
        wheels[static_cast<size_t>(i)]->steerAngle = i < 2 ? 15.0f : 0.0f;
      }
      // Twenty seconds in, the third crate changes layer in the middle of the simulation.
      if (frame == 1000) bodies[2]->gameObject()->SetLayer(Layers::NameToLayer("IgnoreCollision"));
      Runtime::Get().Frame(kStep);
      // Samples frames 49, 99 and so on to 2999, so the last of the 60 samples is the final state.
      if (frame % 50 != 49) continue;
      for (Rigidbody* rb : bodies) {
        Vector3 state[3] = {rb->transform()->position(), rb->velocity(), rb->angularVelocity()};
        Quaternion q = rb->transform()->rotation();
        h = Mix(h, state, sizeof(state));
        h = Mix(h, &q, sizeof(q));
      }
    }
    // Lines go in as they arrived, so the same events in another order also change the hash.
    for (const std::string& line : gateEvents->lines) h = Mix(h, line.data(), line.size());
    // Two runs in which nothing happened would match too; these checks rule that out.
    EXPECT_GT(gateEvents->lines.size(), 0u) << "the run exercises triggers";
    EXPECT_GT(Vector3::Distance(car->transform()->position(), {-10, 1.2f, 8}), 3)
        << "the car drove";
    return h;
  }
};

TEST_F(DeterminismTest, SameSceneAndInputsGiveTheSameStateBitForBit) {
  uint64_t first = RunMinute();
  uint64_t second = RunMinute();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace apex
