// The simulation of one running scene: bodies, colliders, wheels, the fixed step, events and
// ray casts, on a Bullet dynamics world kept behind this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/vector3.h"
#include "platform/physics/raycast_hit.h"

namespace apex {

class Collider;
class Component;
class PhysicsWheel;
class Rigidbody;

/// Made on first use by a Rigidbody, Collider or PhysicsWheel of the scene. One FixedStep:
/// bodies and colliders added since the last step join; transforms moved by game code are pushed
/// to their bodies; every enabled PhysicsWheel's Step(dt) runs (creation order); gathered forces
/// are applied with drag and limits; one Bullet step of dt; poses are written back to the
/// transforms; trigger and collision contacts are collected. DispatchEvents delivers them.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The scene's world, or null when nothing physical was made in it yet.
  static PhysicsWorld* Of(Scene& scene);
  /// The scene's world, made on first use.
  static PhysicsWorld& Get(Scene& scene);

  void FixedStep(float dt) override;
  void DispatchEvents() override;
  void OnComponentDestroyed(Component& c) override;

  /// Nearest non-trigger hit of this world's colliders on `layerMask`, skipping convex colliders
  /// that contain the origin and every collider of `ignore` (may be null). See Physics::Raycast.
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
               uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit) const;

  /// Wheels register while enabled; Step runs in creation order.
  void AddWheel(PhysicsWheel& wheel);
  void RemoveWheel(PhysicsWheel& wheel);
  const std::vector<PhysicsWheel*>& wheels() const { return _wheels; }

  // Called by Rigidbody and Collider from their OnEnable/OnDisable.
  void AddRigidbody(Rigidbody& body);
  void RemoveRigidbody(Rigidbody& body);
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);

  /// Counts of simulated bodies and colliders (after pending additions are taken in).
  int bodyCount() const;
  int colliderCount() const;
  /// Fixed steps run so far.
  uint64_t stepCount() const { return _steps; }

  struct Impl;

 private:
  Scene& _scene;
  std::unique_ptr<Impl> _impl;
  std::vector<PhysicsWheel*> _wheels;  ///< creation order
  uint64_t _steps = 0;
};

}  // namespace apex
