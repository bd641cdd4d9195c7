// Trigger enter/stay/exit per (body, trigger) pair, collision enters with their impact data, and
// layers deciding who passes through whom.
#include "platform/physics/contact_events.h"

#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/core/layers.h"
#include "platform/physics/sphere_collider.h"

namespace apex {
namespace {

using testing::EventRecorder;
using testing::PhysicsTest;

class ContactEventsTest : public PhysicsTest {
 protected:
  /// A static trigger box with a recorder.
  EventRecorder* TriggerBox(const std::string& name, const Vector3& position, const Vector3& size) {
    BoxCollider* box = StaticBox(name, position, size);
    box->isTrigger = true;
    return box->gameObject()->AddComponent<EventRecorder>();
  }
};

TEST_F(ContactEventsTest, BodyOfSeveralCollidersGetsOneEnterStayAndExit) {
  EventRecorder* gate = TriggerBox("Gate", {0, 0, 0}, {10, 10, 2});
  // Three colliders of one body, on the body's object and two children.
  SceneObject* car = SceneObject::Create("Car");
  car->transform()->SetPosition({0, 0, -5});
  car->AddComponent<BoxCollider>();
  Child(car, "Front", {0, 0, 1})->AddComponent<BoxCollider>();
  Child(car, "Roof", {0, 1, 0})->AddComponent<SphereCollider>();
  auto* rb = car->AddComponent<Rigidbody>();
  rb->useGravity = false;
  auto* carEvents = car->AddComponent<EventRecorder>();
  rb->SetVelocity({0, 0, 5});
  Steps(100);  // 10 m: through the gate and out

  EXPECT_EQ(carEvents->Count("enter:"), 1);
  EXPECT_EQ(carEvents->Count("exit:"), 1);
  EXPECT_GT(carEvents->Count("stay:"), 5);
  EXPECT_EQ(carEvents->lines.front(), "enter:Gate");
  EXPECT_EQ(carEvents->lines.back(), "exit:Gate");
  EXPECT_EQ(gate->Count("enter:"), 1);
  EXPECT_EQ(gate->Count("exit:"), 1);
  // The trigger hears of the body's first overlapping collider: "Front" reaches it first.
  EXPECT_EQ(gate->lines.front(), "enter:Front");
  EXPECT_EQ(gate->Count("stay:"), carEvents->Count("stay:"));
}

TEST_F(ContactEventsTest, OverlapMeansRealContactNotJustBounds) {
  // A sphere passing the corner region of a box: the bounds overlap, the shapes never do.
  EventRecorder* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
  SceneObject* ball = SceneObject::Create("Ball");
  ball->transform()->SetPosition({1.6f, 1.6f, -5});
  ball->AddComponent<SphereCollider>()->radius = 0.75f;
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({0, 0, 5});
  Steps(100);
  EXPECT_TRUE(zone->lines.empty());
  // Lower it a little and it does touch.
  ball->transform()->SetPosition({1.2f, 1.2f, -5});
  Steps(100);
  EXPECT_EQ(zone->Count("enter:"), 1);
}

TEST_F(ContactEventsTest, OnlyPairsWithARigidbodyReport) {
  // Static collider inside a static trigger: nothing. A trigger on a body meeting a static
  // collider: both hear of it.
  EventRecorder* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
  auto* wallEvents =
      StaticBox("Wall", {0, 0, 0}, {1, 1, 1})->gameObject()->AddComponent<EventRecorder>();
  SceneObject* sensorCar = SceneObject::Create("Sensor");
  sensorCar->transform()->SetPosition({10, 0, 0});
  auto* sensor = sensorCar->AddComponent<BoxCollider>();
  sensor->isTrigger = true;
  auto* rb = sensorCar->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  auto* sensorEvents = sensorCar->AddComponent<EventRecorder>();
  Steps(5);
  EXPECT_TRUE(zone->lines.empty());
  EXPECT_TRUE(wallEvents->lines.empty());
  rb->MovePosition({0, 0, 0});
  Steps(2);
  EXPECT_EQ(wallEvents->lines.front(), "enter:Sensor");
  EXPECT_EQ(sensorEvents->Count("enter:Wall"), 1);
  // Two triggers, one on the kinematic body: one pair, each side told once.
  EXPECT_EQ(sensorEvents->Count("enter:Zone"), 1);
  EXPECT_EQ(zone->Count("enter:Sensor"), 1);
}

TEST_F(ContactEventsTest, EventsComeInCreationOrder) {
  EventRecorder* a = TriggerBox("A", {0, 0, 0}, {10, 10, 10});
  EventRecorder* b = TriggerBox("B", {0, 0, 0}, {10, 10, 10});
  Rigidbody* second = BoxBody("Second", {-2, 20, 0});
  Rigidbody* first = BoxBody("First", {2, 20, 0});
  auto* s = second->gameObject()->AddComponent<EventRecorder>();
  auto* f = first->gameObject()->AddComponent<EventRecorder>();
  Steps(1);
  second->transform()->SetPosition({-2, 0, 0});
  first->transform()->SetPosition({2, 0, 0});
  Steps(2);
  // Bodies by creation ("Second" was made first), then triggers by creation.
  EXPECT_EQ(s->lines.front(), "enter:A");
  EXPECT_EQ(s->lines[1], "enter:B");
  EXPECT_EQ(f->lines.front(), "enter:A");
  EXPECT_EQ(a->lines.front(), "enter:Second");
  EXPECT_EQ(a->lines[1], "enter:First");
  EXPECT_EQ(b->lines.front(), "enter:Second");
}

TEST_F(ContactEventsTest, CollisionEnterOncePerNewContactWithImpactData) {
  auto* groundEvents =
      StaticBox("Ground", {0, -0.5f, 0}, {40, 1, 40})->gameObject()->AddComponent<EventRecorder>();
  Rigidbody* box = BoxBody("Box", {0, 5.5f, 0});  // falls 5 m: about 9.9 m/s at impact
  auto* boxEvents = box->gameObject()->AddComponent<EventRecorder>();
  Steps(50 * 4);
  ASSERT_EQ(boxEvents->collisions.size(), 1u) << "resting does not enter again";
  ASSERT_EQ(groundEvents->collisions.size(), 1u);
  const Collision& hit = boxEvents->collisions[0];
  EXPECT_EQ(hit.collider->name(), "Ground");
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.gameObject->name, "Ground");
  EXPECT_NEAR(hit.relativeVelocity.y, 9.9f, 0.4f) << "the ground comes up at the box";
  ASSERT_GE(hit.contactCount, 1);
  EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3f) << "from the ground towards the box";
  EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.3f);
  const Collision& seen = groundEvents->collisions[0];
  EXPECT_EQ(seen.rigidbody, box);
  EXPECT_EQ(seen.transform, box->transform());
  EXPECT_NEAR(seen.relativeVelocity.y, -9.9f, 0.4f);
  EXPECT_NEAR(seen.contacts[0].normal.y, -1, 1e-3f);
  // Lifted off and dropped again: a new contact.
  box->transform()->SetPosition({0, 2, 0});
  Steps(60);
  EXPECT_EQ(boxEvents->collisions.size(), 2u);
}

TEST_F(ContactEventsTest, IgnoreCollisionPassesDefaultAndItselfButRestsOnGround) {
  int ground = Layers::NameToLayer("Ground");
  int ignore = Layers::NameToLayer("IgnoreCollision");
  ASSERT_GE(ground, 0);
  ASSERT_GE(ignore, 0);
  struct Case {
    const char* movingLayer;
    const char* wallLayer;
    bool passes;
  };
  for (Case c :
       {Case{"Default", "Default", false}, Case{"IgnoreCollision", "Default", true},
        Case{"Default", "IgnoreCollision", true}, Case{"IgnoreCollision", "IgnoreCollision", true},
        Case{"IgnoreCollision", "Ground", false}}) {
    Runtime::Get().Reset();
    // The wall is a body too, so racer-against-racer is covered as well as static walls.
    Rigidbody* wall = BoxBody("Wall", {0, 0, 5}, {6, 2, 1}, 1000);
    wall->useGravity = false;
    wall->gameObject()->SetLayer(Layers::NameToLayer(c.wallLayer));
    // The racer's collider sits on a child object, as vehicles carry them.
    SceneObject* racer = SceneObject::Create("Racer");
    SceneObject* hull = Child(racer, "Hull", Vector3::zero());
    hull->AddComponent<BoxCollider>();
    hull->SetLayer(Layers::NameToLayer(c.movingLayer));
    auto* rb = racer->AddComponent<Rigidbody>();
    rb->useGravity = false;
    Steps(1);
    rb->SetVelocity({0, 0, 5});
    Steps(100);
    float z = racer->transform()->position().z;
    EXPECT_EQ(z > 6, c.passes) << c.movingLayer << " vs " << c.wallLayer << ": z " << z;
  }
  // And a racer on IgnoreCollision still lands on the ground.
  Runtime::Get().Reset();
  StaticBox("Ground", {0, -0.5f, 0}, {100, 1, 100})->gameObject()->SetLayer(ground);
  Rigidbody* racer = BoxBody("Racer", {0, 2, 0});
  racer->gameObject()->SetLayer(ignore);
  Steps(100);
  EXPECT_NEAR(racer->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(ContactEventsTest, EachColliderOfABodyCollidesByItsOwnLayer) {
  // A low hull on IgnoreCollision and a mast on Default: the low Default wall only meets the
  // hull (passes), the high one meets the mast (stops).
  StaticBox("LowWall", {0, 0, 5}, {6, 2, 1});
  StaticBox("HighWall", {0, 3, 10}, {6, 2, 1});
  SceneObject* racer = SceneObject::Create("Racer");
  SceneObject* hull = Child(racer, "Hull", Vector3::zero());
  hull->AddComponent<BoxCollider>();
  hull->SetLayer(Layers::NameToLayer("IgnoreCollision"));
  Child(racer, "Mast", {0, 3, 0})->AddComponent<BoxCollider>()->size = {0.2f, 1, 0.2f};
  auto* rb = racer->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  Steps(1);
  rb->SetVelocity({0, 0, 5});
  Steps(150);
  float z = racer->transform()->position().z;
  EXPECT_GT(z, 6) << "passed the low wall";
  EXPECT_LT(z, 9.5f) << "stopped by the high wall";
}

TEST_F(ContactEventsTest, ChangingLayerAtRunTimeChangesCollisionsFromTheNextStep) {
  Rigidbody* wall = BoxBody("Wall", {0, 0, 3}, {6, 6, 1});
  wall->isKinematic = true;
  Rigidbody* racer = BoxBody("Racer", {0, 0, 0});
  racer->useGravity = false;
  Steps(1);
  racer->SetVelocity({0, 0, 2});
  Steps(100);
  EXPECT_LT(racer->transform()->position().z, 2.6f) << "blocked on Default";
  racer->gameObject()->SetLayer(Layers::NameToLayer("IgnoreCollision"));
  racer->SetVelocity({0, 0, 2});
  Steps(100);
  EXPECT_GT(racer->transform()->position().z, 4) << "passes once on IgnoreCollision";
  // Back on Default on the far side: a push-back would mean the pair came back early.
  racer->gameObject()->SetLayer(Layers::kDefault);
  racer->SetVelocity({0, 0, -2});
  Steps(100);
  EXPECT_GT(racer->transform()->position().z, 3.4f) << "blocked again from the other side";
}

TEST_F(ContactEventsTest, IgnoreLayerCollisionAtRunTime) {
  int a = 20, b = 21;
  StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20})->gameObject()->SetLayer(a);
  Rigidbody* box = BoxBody("Box", {0, 2, 0});
  box->gameObject()->SetLayer(b);
  Steps(100);
  EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
  Physics::IgnoreLayerCollision(a, b);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(b, a));
  box->WakeUp();
  Steps(50);
  EXPECT_LT(box->transform()->position().y, -2) << "falls through the floor";
}

TEST_F(ContactEventsTest, DisabledReceiversAndRemovedPairsGetNoCalls) {
  EventRecorder* gate = TriggerBox("Gate", {0, 0, 0}, {4, 4, 4});
  Rigidbody* box = BoxBody("Box", {0, 0, 0});
  box->useGravity = false;
  auto* events = box->gameObject()->AddComponent<EventRecorder>();
  events->SetEnabled(false);
  Steps(3);
  EXPECT_TRUE(events->lines.empty());
  EXPECT_EQ(gate->Count("enter:Box"), 1);
  // The body leaves the world inside the trigger: the pair ends without an exit.
  box->SetEnabled(false);
  Steps(3);
  EXPECT_EQ(gate->Count("exit:"), 0);
  box->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(gate->Count("enter:Box"), 2);
}

}  // namespace
}  // namespace apex
