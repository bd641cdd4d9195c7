// Test fixture for the physics world: a fresh runtime and physics settings per test, 50 Hz
// steps, and helpers that make boxes, bodies and event recorders.
#pragma once

#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "support/runtime_fixture.h"

namespace apex::testing {

/// Writes one line per physics callback it receives: "enter:<other object>" etc.
class EventRecorder : public Component {
  APEX_COMPONENT(EventRecorder)

 public:
  std::vector<std::string> lines;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider* other) override { lines.push_back("enter:" + other->name()); }
  void OnTriggerStay(Collider* other) override { lines.push_back("stay:" + other->name()); }
  void OnTriggerExit(Collider* other) override { lines.push_back("exit:" + other->name()); }
  void OnCollisionEnter(const Collision& c) override {
    lines.push_back("collision:" + (c.collider ? c.collider->name() : std::string("?")));
    collisions.push_back(c);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

class PhysicsTest : public RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    Physics::ResetSettings();
  }

  /// Runs n frames of one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Runtime::Get().Frame(kStep);
  }

  static PhysicsWorld& World() { return PhysicsWorld::Get(Runtime::Get().activeScene()); }

  /// A static box collider at `position`.
  static BoxCollider* StaticBox(const std::string& name, const Vector3& position,
                                const Vector3& size) {
    SceneObject* o = SceneObject::Create(name);
    o->transform()->SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }

  /// A dynamic body of one box collider on its own object.
  static Rigidbody* BoxBody(const std::string& name, const Vector3& position,
                            const Vector3& size = {1, 1, 1}, float mass = 1) {
    SceneObject* o = SceneObject::Create(name);
    o->transform()->SetPosition(position);
    o->AddComponent<BoxCollider>()->size = size;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    return rb;
  }

  /// A child object of `parent` at a local position.
  static SceneObject* Child(SceneObject* parent, const std::string& name,
                            const Vector3& localPosition) {
    SceneObject* o = SceneObject::CreateIn(Runtime::Get().activeScene(), name, parent->transform());
    o->transform()->SetLocalPosition(localPosition);
    return o;
  }
};

}  // namespace apex::testing
