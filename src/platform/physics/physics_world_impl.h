// Internal records of a PhysicsWorld: what each Bullet object stands for, the Bullet world, and
// the bookkeeping of bodies, colliders and pending additions. Included by physics .cpp files only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/quaternion.h"
#include "platform/core/ref.h"
#include "platform/core/vector3.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact_events.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/ray_tree.h"
#include "platform/physics/rigidbody.h"

namespace apex {
namespace physics_internal {

struct BodyRec;
struct ColliderRec;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline uint32_t LayerBit(int layer) { return 1u << static_cast<uint32_t>(layer & 31); }

/// The user pointer of every Bullet collision object of a world.
struct ObjectTag {
  BodyRec* body = nullptr;          ///< owning body; null for a static collider
  ColliderRec* collider = nullptr;  ///< the collider of a single-shape object; null: compound
  uint32_t layerBits = 0;           ///< layers of the object's colliders
  uint32_t collideMask = 0;         ///< layers any of them collides with
  bool trigger = false;
  bool dynamic = false;  ///< part of a non-kinematic body
};

/// The dimensions a shape was built from; a difference means the shape must be rebuilt.
struct ShapeKey {
  ColliderShape type = ColliderShape::Box;
  Vector3 center, size, scale;
  float radius = 0, height = 0;
  int direction = 0;
  const void* source = nullptr;  ///< mesh or terrain
  uint64_t sourceVersion = 0;
  size_t sourceCount = 0;
  bool operator==(const ShapeKey&) const = default;
};

/// Triangle data a mesh shape reads in place.
struct MeshData {
  std::vector<float> vertices;  ///< x, y, z per vertex, the object's scale applied
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderRec {
  PhysicsWorld::Impl* world = nullptr;
  Collider* collider = nullptr;
  const Transform* transform = nullptr;  ///< the collider's own, fixed for its life
  uint64_t creation = 0;
  ColliderShape type = ColliderShape::Box;
  ShapeKey key;
  /// Angles between neighbouring triangles of a mesh or terrain shape, read by the contact
  /// callback to smooth internal edges; null for other shapes. Declared before the shape, which
  /// points at it, so the shape goes first.
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  std::unique_ptr<btCollisionShape> shape;  ///< null when there is nothing to collide with
  MeshData mesh;
  std::vector<float> heights;  ///< terrain samples in metres, kept alive for Bullet
  float minHeight = 0, maxHeight = 0;
  /// Own Bullet object of a static collider or a trigger; null for a body's solid collider.
  std::unique_ptr<btCollisionObject> object;
  bool objectInWorld = false;
  ObjectTag tag;
  BodyRec* body = nullptr;  ///< owning body (compound member or attached trigger)
  int childIndex = -1;      ///< index in the body's compound
  Vector3 relPosition;      ///< shape pose relative to the body's transform, world units
  Quaternion relRotation;
  int layer = 0;
  bool trigger = false;
  bool homeless = false;        ///< waiting to be given a body or made static
  bool inRayTree = false;       ///< part of the world's static ray tree as last built
  bool moved = false;           ///< a static collider game code moved after it joined the tree
  uint64_t seenChange = ~0ull;  ///< pose transform's changeCount when last read
  /// A static collider (not a terrain's) watches its transform and those above it
  /// (Transform::AddWatcher): their moves and layer changes set `changeReported`, and a step
  /// looks at its pose and layer only then. Its fields, which game code writes directly, are
  /// compared every step.
  bool watched = false;
  bool changeReported = false;
  /// The collider transform's lossy scale, read again only when that transform's
  /// scaleChangeCount (which a parent's change moves too) differs from `scaleSeen`.
  Vector3 lossyScale;
  uint64_t scaleSeen = ~0ull;
  // Scaled dimensions for the exact ray tests of convex shapes.
  Vector3 halfExtents;
  float radius = 0, halfLength = 0;
  int axis = 1;
  float volume = 0;
  Vector3 localInertia;  ///< per unit mass, about the shape's own axes
};

struct BodyRec {
  PhysicsWorld::Impl* world = nullptr;
  Rigidbody* rigidbody = nullptr;
  uint64_t creation = 0;
  int depth = 0;  ///< hierarchy depth: parents write their poses before children
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;
  ObjectTag tag;
  std::vector<ColliderRec*> solids;    ///< compound children, in creation order
  std::vector<ColliderRec*> triggers;  ///< trigger colliders that follow this body
  Vector3 com;                         ///< origin of the Bullet frame in the body's local axes
  Vector3 unitInertia;                 ///< principal moments per kg of mass
  uint64_t seenChange = ~0ull;
  // Settings as last applied to Bullet.
  float mass = 1;
  bool kinematic = false;
  bool useGravity = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  Vector3 gravity;
  Vector3 preStepVelocity;
  btVector3 preStepOrigin;
  /// Motion per step above which a sweep keeps the body from passing through things, m.
  float sweepThreshold = 0;
  float sweepRadius = 0;     ///< radius of the swept sphere, inside the body's thinnest collider
  bool movedByMove = false;  ///< MovePosition/MoveRotation placed it this step
};

/// Bullet's world, refreshing the bounds of the bodies only at the start of a step. Bullet's own
/// pass looks at every object, and the static ones (the many pieces of a track) never move on
/// their own: they and the triggers get new bounds when they are placed.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* configuration,
            const std::vector<std::unique_ptr<BodyRec>>& bodies)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), _bodies(bodies) {}
  void updateAabbs() override;
  /// Bullet's own pass looks at every collision object of the world, the track's hundreds of
  /// static pieces included, for the kinematic bodies among them.
  void saveKinematicState(btScalar timeStep) override;

 private:
  const std::vector<std::unique_ptr<BodyRec>>& _bodies;
};

}  // namespace physics_internal

struct PhysicsWorld::Impl {
  Impl(PhysicsWorld& owner, Scene& scene);
  ~Impl();

  using BodyRec = physics_internal::BodyRec;
  using ColliderRec = physics_internal::ColliderRec;

  // Structure.
  void Flush();
  void CreateBody(Rigidbody& rb);
  void DestroyBody(BodyRec& b, bool keepState);
  void CreateCollider(Collider& c);
  void DestroyCollider(ColliderRec& c);
  void Home(ColliderRec& c);
  /// Takes the collider out of Bullet and out of its body (rebuilding the body's compound).
  void Detach(ColliderRec& c, bool rebuild);
  void RebuildBody(BodyRec& b);
  void ApplyBodySettings(BodyRec& b);
  /// Applies mass, kinematic, gravity and constraint fields edited since the last call.
  void ApplySettingsIfChanged(BodyRec& b);
  void ApplyMassProperties(BodyRec& b);
  void ShiftCenterOfMass(BodyRec& b, const Vector3& com);
  /// Gives a static collider or a trigger its own Bullet object.
  void AddStaticObject(ColliderRec& c);
  void ComputeRelativePose(ColliderRec& c, const BodyRec& b);
  void RemoveStaticObject(ColliderRec& c);
  void RefreshTags(BodyRec& b);
  void RefreshTag(ColliderRec& c);
  void RefreshProxy(btCollisionObject* o);
  BodyRec* FindBodyFor(const Collider& c) const;
  /// Starts or stops a static collider's watch of its transforms (see ColliderRec::watched).
  void Watch(ColliderRec& c);
  void Unwatch(ColliderRec& c);
  /// The hook of watched transforms: every watching collider at or below `changed` is looked at
  /// in full by the next step.
  static void OnWatchedTransformChanged(Transform& changed);
  void SortBodies();

  // Per step.
  void Sync();
  void PushStaticPose(ColliderRec& c);
  void PushBodyPose(BodyRec& b, const Vector3& position, const Quaternion& rotation, bool teleport);
  void PlaceAttachedTriggers();
  void ApplyForces(float dt);
  btVector3 LockRotation(const BodyRec& b, const btVector3& w) const;
  void AfterStep();
  void ClampFastMotion(BodyRec& b);
  /// Half the depth of the body's solid colliders along a world direction, m.
  btScalar HalfDepthAlong(const BodyRec& b, const btMatrix3x3& basis,
                          const btVector3& direction) const;
  void WriteBack();

  // Queries.
  Vector3 BodyPosition(const BodyRec& b) const;
  Quaternion BodyRotation(const BodyRec& b) const;
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
               uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit);
  void BuildStaticRays();
  void BuildBodyRays();
  /// A static collider joined, left, moved or changed layer: the static ray tree is rebuilt
  /// before the next ray.
  void StaticsChanged(const ColliderRec& c) {
    if (!c.trigger && !c.body) staticRaysDirty = true;
  }

  /// Installs Bullet's memory hooks before the first Bullet member allocates.
  struct MemoryHooks {
    MemoryHooks();
  };

  PhysicsWorld& owner;
  Scene& scene;
  MemoryHooks memoryHooks;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::vector<std::unique_ptr<BodyRec>> bodies;  ///< (depth, creation) order
  physics_internal::StepWorld world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<std::unique_ptr<ColliderRec>> colliders;  ///< creation order

  /// What a step compares of a watched static collider, copied from its record so the check of
  /// hundreds of them reads the colliders alone.
  struct WatchedStatic {
    Collider* collider = nullptr;
    physics_internal::ShapeKey key;
    ColliderShape type = ColliderShape::Box;
    Vector3 lossyScale;
    bool trigger = false;
  };
  /// The colliders a step looks at: the watched static ones by their fields (a moved or
  /// re-layered one sets `staticsReported`), the rest in full (`polled`, creation order).
  /// Listed again (`ListColliders`) when colliders join, leave or change and after every step
  /// that looked at all of them.
  std::vector<WatchedStatic> watchedStatics;
  std::vector<ColliderRec*> polled;
  bool collidersListed = false;
  bool staticsReported = false;
  void ListColliders();
  /// One collider's part of Sync: its fields, layer and pose pushed to Bullet when changed.
  void SyncCollider(ColliderRec& c);
  /// Sync's part for the bodies: settings, poses moved by game code and MovePosition.
  void SyncBodies();
  std::vector<Ref<Rigidbody>> pendingBodies;
  std::vector<Ref<Collider>> pendingColliders;
  std::vector<ColliderRec*> homeless;
  bool bodiesUnsorted = false;
  uint64_t matrixVersion = 0;
  Vector3 gravity;
  physics_internal::ContactEvents events;

  // Ray casts: the static colliders in one tree (owners by index), static colliders moved since
  // they joined it tested one by one, and the bodies by their bounds in another tree, brought up
  // to date once `bodyChanges` moved on (every step, and when bodies change or are placed): its
  // bounds refitted, the tree built anew when the bodies in it change or after kBodyRefits.
  physics_internal::RayTree staticRays;
  std::vector<ColliderRec*> staticOwners;
  std::vector<ColliderRec*> looseStatics;
  bool staticRaysDirty = true;
  physics_internal::RayTree bodyRays;
  std::vector<BodyRec*> bodyOwners;
  uint64_t bodyChanges = 0;
  uint64_t bodyRaysBuilt = ~0ull;
  static constexpr int kBodyRefits = 10;
  int bodyRefits = kBodyRefits;  ///< refits since the body tree was last built
  std::vector<BodyRec*> bodyScratch;
  std::vector<Vector3> bodyMins, bodyMaxs;
};

}  // namespace apex
