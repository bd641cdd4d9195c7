// Vehicles and grounds built in code for the vehicle tests: a motorbike and a car with physics
// wheels, Wheels components and visual wheels, and static boxes with named physics materials.
#pragma once

#include <memory>
#include <string>

#include "platform/physics/box_collider.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "support/runtime_fixture.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/wheels.h"

namespace apex::testing {

inline std::shared_ptr<PhysicsMaterial> MakeMaterial(const std::string& name) {
  auto material = std::make_shared<PhysicsMaterial>();
  material->name = name;
  return material;
}

/// A static box whose top face lies at `topY`, centred on `center` in x and z.
inline SceneObject* MakeGround(const std::string& name, const Vector3& center, const Vector3& size,
                               float topY, std::shared_ptr<PhysicsMaterial> material = nullptr) {
  SceneObject* ground = SceneObject::Create(name);
  ground->transform()->SetPosition({center.x, topY - size.y * 0.5f, center.z});
  auto* box = ground->AddComponent<BoxCollider>();
  box->size = size;
  box->sharedMaterial = std::move(material);
  return ground;
}

/// One physics wheel object under the body, with its Wheels component and a visual wheel.
struct RigWheel {
  PhysicsWheel* wheel = nullptr;
  Wheels* effects = nullptr;
  Transform* visual = nullptr;
};

inline RigWheel MakeWheel(SceneObject* root, const std::string& name, const Vector3& mount,
                          float radius, float travel) {
  RigWheel out;
  SceneObject* object = SceneObject::Create(name);
  object->transform()->SetParent(root->transform(), false);
  object->transform()->SetLocalPosition(mount);
  out.wheel = object->AddComponent<PhysicsWheel>();
  out.wheel->radius = radius;
  out.wheel->suspensionDistance = travel;
  out.effects = object->AddComponent<Wheels>();
  SceneObject* visual = SceneObject::Create(name + "Visual");
  visual->transform()->SetParent(root->transform(), false);
  visual->transform()->SetLocalPosition(mount - Vector3(0, travel * 0.5f, 0));
  out.visual = visual->transform();
  return out;
}

struct BikeRig {
  SceneObject* root = nullptr;
  Rigidbody* body = nullptr;
  Motorbike_Controller* bike = nullptr;
  RigWheel front, rear;
  SceneObject* chassis = nullptr;
};

/// A 200 kg motorbike whose wheels touch y = `groundY` at rest with the root at `position`.
/// Built inactive; `configure` may change settings before it wakes up.
template <typename Configure>
BikeRig MakeBike(const Vector3& position, Configure&& configure) {
  BikeRig rig;
  rig.root = SceneObject::Create("Bike", false);
  rig.root->transform()->SetPosition(position);
  rig.body = rig.root->AddComponent<Rigidbody>();
  rig.body->mass = 200;
  SceneObject* shape = SceneObject::Create("Body");
  shape->transform()->SetParent(rig.root->transform(), false);
  shape->transform()->SetLocalPosition({0, 0.75f, 0});
  shape->AddComponent<BoxCollider>()->size = {0.4f, 0.5f, 1.4f};
  rig.chassis = SceneObject::Create("Chassis");
  rig.chassis->transform()->SetParent(rig.root->transform(), false);
  rig.front = MakeWheel(rig.root, "FrontWheel", {0, 0.55f, 0.7f}, 0.32f, 0.2f);
  rig.rear = MakeWheel(rig.root, "RearWheel", {0, 0.55f, -0.7f}, 0.32f, 0.2f);
  rig.bike = rig.root->AddComponent<Motorbike_Controller>();
  rig.bike->frontWheelTransform = rig.front.visual;
  rig.bike->rearWheelTransform = rig.rear.visual;
  rig.bike->frontWheelCollider = rig.front.wheel;
  rig.bike->rearWheelCollider = rig.rear.wheel;
  rig.bike->chassis = rig.chassis;
  rig.bike->centerOfMass = {0, 0.45f, 0};
  configure(rig);
  rig.root->SetActive(true);
  return rig;
}

struct CarRig {
  SceneObject* root = nullptr;
  Rigidbody* body = nullptr;
  Car_Controller* car = nullptr;
  RigWheel fl, fr, rl, rr;
};

/// A 1200 kg car; wheels 1.6 m apart, axles 2.6 m apart.
template <typename Configure>
CarRig MakeCar(const Vector3& position, Configure&& configure) {
  CarRig rig;
  rig.root = SceneObject::Create("Car", false);
  rig.root->transform()->SetPosition(position);
  rig.body = rig.root->AddComponent<Rigidbody>();
  rig.body->mass = 1200;
  SceneObject* shape = SceneObject::Create("Body");
  shape->transform()->SetParent(rig.root->transform(), false);
  shape->transform()->SetLocalPosition({0, 0.8f, 0});
  shape->AddComponent<BoxCollider>()->size = {1.7f, 0.6f, 4.0f};
  rig.fl = MakeWheel(rig.root, "FL", {-0.8f, 0.55f, 1.3f}, 0.33f, 0.2f);
  rig.fr = MakeWheel(rig.root, "FR", {0.8f, 0.55f, 1.3f}, 0.33f, 0.2f);
  rig.rl = MakeWheel(rig.root, "RL", {-0.8f, 0.55f, -1.3f}, 0.33f, 0.2f);
  rig.rr = MakeWheel(rig.root, "RR", {0.8f, 0.55f, -1.3f}, 0.33f, 0.2f);
  rig.car = rig.root->AddComponent<Car_Controller>();
  rig.car->FL_Wheel = rig.fl.visual;
  rig.car->FR_Wheel = rig.fr.visual;
  rig.car->RL_Wheel = rig.rl.visual;
  rig.car->RR_Wheel = rig.rr.visual;
  rig.car->FL_WheelCollider = rig.fl.wheel;
  rig.car->FR_WheelCollider = rig.fr.wheel;
  rig.car->RL_WheelCollider = rig.rl.wheel;
  rig.car->RR_WheelCollider = rig.rr.wheel;
  rig.car->centerOfMass = {0, 0.5f, 0};
  configure(rig);
  rig.root->SetActive(true);
  return rig;
}

/// Fixture with 50 Hz frames: one physics step per frame.
class VehicleTest : public RuntimeTest {
 protected:
  static constexpr float kStep = 0.02f;
  void Steps(int n) { StepFrames(n, kStep); }
  void Seconds(float s) { StepFrames(static_cast<int>(s / kStep + 0.5f), kStep); }
};

}  // namespace apex::testing
