// The Bullet-backed world of a scene: bodies and colliders joining and leaving, the fixed step,
// layer filtering, contact materials and ray casts.
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/shape_builder.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"

namespace apex {

using physics_internal::BodyRec;
using physics_internal::ColliderRec;
using physics_internal::FromBt;
using physics_internal::LayerBit;
using physics_internal::ObjectTag;
using physics_internal::ShapeBuilder;
using physics_internal::ShapeKey;
using physics_internal::ToBt;

namespace {

// A dynamic body falls asleep after resting this still for Bullet's 2 s.
constexpr float kSleepLinear = 0.1f;   // m/s
constexpr float kSleepAngular = 0.1f;  // rad/s
// A child collider counts as moved relative to its body beyond this, m (or quaternion units).
constexpr float kPoseEpsilon = 1e-5f;
constexpr float kDefaultFriction = 0.6f;

const ObjectTag* TagOf(const btCollisionObject* o) {
  return static_cast<const ObjectTag*>(o->getUserPointer());
}

const ColliderRec* RecOf(const btCollisionObjectWrapper* w) {
  if (const void* p = w->getCollisionShape()->getUserPointer())
    return static_cast<const ColliderRec*>(p);
  const ObjectTag* tag = TagOf(w->getCollisionObject());
  return tag ? tag->collider : nullptr;
}

/// Broadphase pairs: the layer matrix, no pairs inside one body, none between two things that
/// cannot move (and no static-with-static trigger pairs).
struct LayerFilter : public btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const ObjectTag* a = TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectTag* b = TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    if (a->body && a->body == b->body) return false;
    if (!a->trigger && !b->trigger) {
      if (!a->dynamic && !b->dynamic) return false;
    } else if (!a->body && !b->body) {
      return false;
    }
    return (a->layerBits & b->collideMask) != 0 && (b->layerBits & a->collideMask) != 0;
  }
};

/// The same matrix between the single colliders of compound bodies.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
  if (!a || !b) return true;
  return (Physics::GetLayerCollisionMask(a->layer) & LayerBit(b->layer)) != 0;
}

/// The btAdjustInternalEdgeContacts flag that smooths for the face of the triangle the other
/// shape's centre is in front of, as mesh colliders collide from both sides. Bullet's own two-sided
/// modes go by the side the raw contact normal points to: a coin toss for a shape sunk deep into a
/// face (a fast crate into a wall), which then gets pushed on through.
int EdgeSide(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* other) {
  const auto* t = static_cast<const btTriangleShape*>(triangle->getCollisionShape());
  const btVector3* v = t->m_vertices1;
  btVector3 center = triangle->getWorldTransform().invXform(other->getWorldTransform().getOrigin());
  // Unnormalised: only the sign counts, and a degenerate triangle has no edge data anyway.
  btVector3 facing = (v[1] - v[0]).cross(v[2] - v[0]);
  return facing.dot(center - v[0]) < 0 ? BT_TRIANGLE_CONVEX_BACKFACE_MODE : 0;
}

/// Per-collider materials: friction and bounciness are the averages of the two colliders'.
/// A contact on one triangle of a mesh or terrain near an edge it shares with a neighbour gets
/// the normal the surface has there: the triangle's own on a flat or concave join, at most the
/// neighbour's across a convex one. Bullet alone gives the normal of the lone triangle's edge,
/// which throws a body sliding over a flat join up into the air.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int partId1, int index1) {
  const ColliderRec* a = RecOf(w0);
  const ColliderRec* b = RecOf(w1);
  // The materials as they are now: a change made since the last step counts for new contacts.
  const PhysicsMaterial* ma = a ? a->collider->effectiveMaterial() : nullptr;
  const PhysicsMaterial* mb = b ? b->collider->effectiveMaterial() : nullptr;
  float fa = ma ? ma->dynamicFriction : kDefaultFriction;
  float fb = mb ? mb->dynamicFriction : kDefaultFriction;
  float ra = ma ? ma->bounciness : 0, rb = mb ? mb->bounciness : 0;
  cp.m_combinedFriction = (fa + fb) * 0.5f;
  cp.m_combinedRestitution = (ra + rb) * 0.5f;
  // Bullet's convex-against-concave pairs always put the triangle on the second side.
  if (b && b->edgeInfo && w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1, EdgeSide(w1, w0));
  return true;
}

/// Bullet keeps these callbacks in globals shared by every world; they read only the records of
/// the pair they are given, so one setting serves all worlds. Worlds step on the main thread.
void InstallCallbacks() {
  static const bool installed = [] {
    gCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
    gContactAddedCallback = OnContactAdded;
    return true;
  }();
  (void)installed;
}

int DepthOf(const Transform* t) {
  int depth = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++depth;
  return depth;
}

bool Near(const Vector3& a, const Vector3& b) {
  return std::fabs(a.x - b.x) <= kPoseEpsilon && std::fabs(a.y - b.y) <= kPoseEpsilon &&
         std::fabs(a.z - b.z) <= kPoseEpsilon;
}

bool Near(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation.
  return std::fabs(std::fabs(Quaternion::Dot(a, b)) - 1) <= kPoseEpsilon;
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The transform a static collider's pose follows: the terrain's for a terrain collider.
Transform* PoseTransform(const ColliderRec& c) {
  if (c.type == ColliderShape::Terrain) {
    const Terrain* t = static_cast<const TerrainCollider*>(c.collider)->terrainData();
    if (t) return t->transform();
  }
  return c.collider->transform();
}

/// Sweep of a fast body's inner sphere against what cannot move out of its way (static and
/// kinematic colliders on colliding layers), for hits it moves into.
struct SweepQuery : public btCollisionWorld::ClosestConvexResultCallback {
  SweepQuery(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
  btCollisionObject* self = nullptr;
  const btOverlapFilterCallback* filter = nullptr;
  btVector3 motion;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self) return false;
    const ObjectTag* tag = TagOf(o);
    if (!tag || tag->trigger || tag->dynamic) return false;
    return filter->needBroadphaseCollision(proxy, self->getBroadphaseHandle());
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return m_closestHitFraction;  // moving away or along the surface
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

}  // namespace

void physics_internal::StepWorld::updateAabbs() {
  for (const auto& b : _bodies)
    if (b->inWorld && b->body->isActive()) updateSingleAabb(b->body.get());
}

void physics_internal::StepWorld::saveKinematicState(btScalar timeStep) {
  // Every rigid body of the world is one of the bodies; each one's state is its own.
  for (const auto& b : _bodies) {
    btRigidBody& body = *b->body;
    if (b->inWorld && body.getActivationState() != ISLAND_SLEEPING && body.isKinematicObject())
      body.saveKinematicState(timeStep);
  }
}

// ---- construction ----

PhysicsWorld::Impl::MemoryHooks::MemoryHooks() { physics_internal::BulletMemory::Install(); }

namespace {

/// Bullet's pools of contact manifolds and pair algorithms, sized for a race rather than
/// Bullet's 4096 each (4.4 MB), and written through when made: a contact pair takes a manifold
/// (880 bytes) while the shapes touch and an algorithm (192) per pair of shapes that may; a field
/// of 100 racers on a track has under 200 manifolds and about 400 algorithms at most, 4 racers
/// under 20 and 40. Beyond the pool Bullet takes them from the heap (through its recycling pool,
/// so a warm race asks the system for none), with the same results.
btDefaultCollisionConstructionInfo RaceSizedPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld& o, Scene& s)
    : owner(o),
      scene(s),
      configuration(RaceSizedPools()),
      dispatcher(&configuration),
      world(&dispatcher, &broadphase, &solver, &configuration, bodies),
      filter(std::make_unique<LayerFilter>()) {
  world.getPairCache()->setOverlapFilterCallback(filter.get());
  // Only moving objects get their bounds refreshed each step; static ones when pushed.
  world.setForceUpdateAllAabbs(false);
  gravity = Physics::gravity;
  world.setGravity(ToBt(gravity));
  matrixVersion = Physics::collisionMatrixVersion();
  InstallCallbacks();
  Transform::SetWatchHook(&Impl::OnWatchedTransformChanged);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& c : colliders) {
    Unwatch(*c);
    if (c->objectInWorld) world.removeCollisionObject(c->object.get());
    c->objectInWorld = false;
    c->collider->_rec.Reset();
  }
  for (auto& b : bodies) {
    // The state stays on the component, for a body that goes on in another scene's world.
    Rigidbody& rb = *b->rigidbody;
    rb._velocity = FromBt(b->body->getLinearVelocity());
    rb._angularVelocity = FromBt(b->body->getAngularVelocity());
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    rb._body.Reset();
  }
}

PhysicsWorld::PhysicsWorld(Scene& scene)
    : _scene(scene), _impl(std::make_unique<Impl>(*this, scene)) {}

PhysicsWorld::~PhysicsWorld() {
  // Objects moved to another running scene (DontDestroyOnLoad) keep simulating there.
  std::vector<Ref<Rigidbody>> movedBodies;
  std::vector<Ref<Collider>> movedColliders;
  auto moved = [this](const Component* c) {
    Scene* s = c->gameObject() ? c->gameObject()->scene() : nullptr;
    return s && s != &_scene && s->running() && c->isActiveAndEnabled();
  };
  for (auto& b : _impl->bodies)
    if (moved(b->rigidbody)) movedBodies.emplace_back(b->rigidbody);
  for (auto& c : _impl->colliders)
    if (moved(c->collider)) movedColliders.emplace_back(c->collider);
  for (const Ref<Rigidbody>& r : _impl->pendingBodies)
    if (r && moved(r.get())) movedBodies.push_back(r);
  for (const Ref<Collider>& r : _impl->pendingColliders)
    if (r && moved(r.get())) movedColliders.push_back(r);
  _impl.reset();
  for (const Ref<Rigidbody>& r : movedBodies)
    if (Rigidbody* rb = r.get()) Get(*rb->gameObject()->scene()).AddRigidbody(*rb);
  for (const Ref<Collider>& r : movedColliders)
    if (Collider* c = r.get()) Get(*c->gameObject()->scene()).AddCollider(*c);
}

PhysicsWorld* PhysicsWorld::Of(Scene& scene) { return scene.FindSystem<PhysicsWorld>(); }

PhysicsWorld& PhysicsWorld::Get(Scene& scene) { return scene.GetOrAddSystem<PhysicsWorld>(); }

// ---- joining and leaving ----

void PhysicsWorld::AddRigidbody(Rigidbody& body) {
  if (body._body) return;
  _impl->pendingBodies.emplace_back(&body);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& body) {
  if (BodyRec* b = body._body.get()) {
    for (auto& rec : _impl->bodies)
      if (rec.get() == b) return _impl->DestroyBody(*b, true);
  }
}

void PhysicsWorld::AddCollider(Collider& collider) {
  if (collider._rec) return;
  _impl->pendingColliders.emplace_back(&collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  if (ColliderRec* c = collider._rec.get()) {
    for (auto& rec : _impl->colliders)
      if (rec.get() == c) return _impl->DestroyCollider(*c);
  }
}

void PhysicsWorld::AddWheel(PhysicsWheel& wheel) {
  if (std::find(_wheels.begin(), _wheels.end(), &wheel) != _wheels.end()) return;
  auto at = std::upper_bound(_wheels.begin(), _wheels.end(), &wheel,
                             [](const PhysicsWheel* a, const PhysicsWheel* b) {
                               return a->creationIndex() < b->creationIndex();
                             });
  _wheels.insert(at, &wheel);
}

void PhysicsWorld::RemoveWheel(PhysicsWheel& wheel) {
  _wheels.erase(std::remove(_wheels.begin(), _wheels.end(), &wheel), _wheels.end());
}

void PhysicsWorld::OnComponentDestroyed(Component& c) {
  if (auto* collider = dynamic_cast<Collider*>(&c)) {
    RemoveCollider(*collider);
  } else if (auto* body = dynamic_cast<Rigidbody*>(&c)) {
    RemoveRigidbody(*body);
  } else if (auto* wheel = dynamic_cast<PhysicsWheel*>(&c)) {
    RemoveWheel(*wheel);
  }
}

int PhysicsWorld::bodyCount() const {
  _impl->Flush();
  return static_cast<int>(_impl->bodies.size());
}

int PhysicsWorld::colliderCount() const {
  _impl->Flush();
  int n = 0;
  for (const auto& c : _impl->colliders)
    if (c->objectInWorld || (c->body && c->childIndex >= 0)) ++n;
  return n;
}

void PhysicsWorld::Impl::Flush() {
  if (!pendingBodies.empty()) {
    std::vector<Ref<Rigidbody>> list;
    list.swap(pendingBodies);
    std::erase_if(list, [](const Ref<Rigidbody>& r) { return !r; });
    std::sort(list.begin(), list.end(), [](const Ref<Rigidbody>& a, const Ref<Rigidbody>& b) {
      return a->creationIndex() < b->creationIndex();
    });
    for (const Ref<Rigidbody>& r : list) {
      Rigidbody* rb = r.get();
      if (rb->_body || !rb->isActiveAndEnabled()) continue;
      if (rb->gameObject()->scene() != &scene) {
        Get(*rb->gameObject()->scene()).AddRigidbody(*rb);
        continue;
      }
      CreateBody(*rb);
    }
  }
  if (!pendingColliders.empty()) {
    std::vector<Ref<Collider>> list;
    list.swap(pendingColliders);
    std::erase_if(list, [](const Ref<Collider>& r) { return !r; });
    std::sort(list.begin(), list.end(), [](const Ref<Collider>& a, const Ref<Collider>& b) {
      return a->creationIndex() < b->creationIndex();
    });
    for (const Ref<Collider>& r : list) {
      Collider* c = r.get();
      if (c->_rec || !c->isActiveAndEnabled()) continue;
      if (c->gameObject()->scene() != &scene) {
        Get(*c->gameObject()->scene()).AddCollider(*c);
        continue;
      }
      CreateCollider(*c);
    }
  }
  if (!homeless.empty()) {
    std::vector<ColliderRec*> list;
    list.swap(homeless);
    std::sort(list.begin(), list.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->creation < b->creation; });
    for (ColliderRec* c : list) Home(*c);
  }
  if (bodiesUnsorted) SortBodies();
}

void PhysicsWorld::Impl::SortBodies() {
  bodiesUnsorted = false;
  std::sort(bodies.begin(), bodies.end(),
            [](const std::unique_ptr<BodyRec>& a, const std::unique_ptr<BodyRec>& b) {
              return a->depth != b->depth ? a->depth < b->depth : a->creation < b->creation;
            });
}

PhysicsWorld::Impl::BodyRec* PhysicsWorld::Impl::FindBodyFor(const Collider& c) const {
  for (SceneObject* o = c.gameObject(); o; o = o->parentObject())
    for (Component* comp : o->components())
      if (auto* rb = comp->As<Rigidbody>(); rb && rb->_body) return rb->_body.get();
  return nullptr;
}

void PhysicsWorld::Impl::CreateBody(Rigidbody& rb) {
  ++bodyChanges;
  auto made = std::make_unique<BodyRec>();
  BodyRec& b = *made;
  b.world = this;
  b.rigidbody = &rb;
  b.creation = rb.creationIndex();
  b.depth = DepthOf(rb.transform());
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get(), btVector3(1, 1, 1));
  b.body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body;
  body.setUserPointer(&b.tag);
  // Gravity per body (useGravity), no gyroscopic terms, drag applied by the world itself.
  body.setFlags(BT_DISABLE_WORLD_GRAVITY);
  body.setDamping(0, 0);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b.tag.body = &b;
  rb._body.Set(&b);
  bodies.push_back(std::move(made));
  bodiesUnsorted = true;

  // Colliders below that now belong to this body leave their old owners.
  std::vector<BodyRec*> touched;
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    if (!c.collider->transform()->IsChildOf(rb.transform())) continue;
    if (FindBodyFor(*c.collider) != &b) continue;
    if (c.body && std::find(touched.begin(), touched.end(), c.body) == touched.end())
      touched.push_back(c.body);
    Detach(c, false);
    c.homeless = false;
    std::erase(homeless, &c);
    if (c.type == ColliderShape::Mesh || c.type == ColliderShape::Terrain) {
      Debug::LogWarning(c.collider->GetType().name + " on " + c.collider->name() +
                        " is under a Rigidbody and is left out of the simulation");
      continue;
    }
    c.body = &b;
    (c.trigger ? b.triggers : b.solids).push_back(&c);
  }
  for (BodyRec* other : touched) RebuildBody(*other);
  RebuildBody(b);
  for (ColliderRec* t : b.triggers) AddStaticObject(*t);
  body.setLinearVelocity(ToBt(rb._velocity));
  body.setAngularVelocity(ToBt(rb._angularVelocity));
  if (rb._asleep && !b.kinematic) body.setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::DestroyBody(BodyRec& b, bool keepState) {
  ++bodyChanges;
  Rigidbody& rb = *b.rigidbody;
  if (keepState) {
    rb._velocity = FromBt(b.body->getLinearVelocity());
    rb._angularVelocity = FromBt(b.body->getAngularVelocity());
    rb._asleep = !b.kinematic && !b.body->isActive();
  }
  if (b.inWorld) world.removeRigidBody(b.body.get());
  b.inWorld = false;
  for (std::vector<ColliderRec*>* list : {&b.solids, &b.triggers})
    for (ColliderRec* c : *list) {
      if (c->objectInWorld) world.removeCollisionObject(c->object.get());
      c->objectInWorld = false;
      c->object.reset();
      c->body = nullptr;
      c->childIndex = -1;
      c->homeless = true;
      homeless.push_back(c);
    }
  // Mesh and terrain colliders left out under this body may become static now.
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    if (c.body || c.objectInWorld || c.homeless || !c.shape) continue;
    if (!c.collider->transform()->IsChildOf(rb.transform())) continue;
    c.homeless = true;
    homeless.push_back(&c);
  }
  events.Forget(b.creation);
  rb._body.Reset();
  std::erase_if(bodies, [&b](const std::unique_ptr<BodyRec>& p) { return p.get() == &b; });
}

void PhysicsWorld::Impl::CreateCollider(Collider& c) {
  auto made = std::make_unique<ColliderRec>();
  ColliderRec& r = *made;
  r.world = this;
  r.collider = &c;
  r.transform = c.transform();
  r.creation = c.creationIndex();
  r.layer = c.gameObject()->layer();
  r.trigger = c.isTrigger;
  ShapeBuilder::Build(r, c);
  c._rec.Set(&r);
  auto at = std::upper_bound(colliders.begin(), colliders.end(), r.creation,
                             [](uint64_t creation, const std::unique_ptr<ColliderRec>& p) {
                               return creation < p->creation;
                             });
  colliders.insert(at, std::move(made));
  Home(r);
}

void PhysicsWorld::Impl::DestroyCollider(ColliderRec& c) {
  Detach(c, true);
  std::erase(homeless, &c);
  events.Forget(c.creation);
  c.collider->_rec.Reset();
  std::erase_if(colliders, [&c](const std::unique_ptr<ColliderRec>& p) { return p.get() == &c; });
}

void PhysicsWorld::Impl::Home(ColliderRec& c) {
  c.homeless = false;
  collidersListed = false;
  BodyRec* b = FindBodyFor(*c.collider);
  if (!b) {
    AddStaticObject(c);
    Watch(c);
    return;
  }
  if (c.type == ColliderShape::Mesh || c.type == ColliderShape::Terrain) {
    Debug::LogWarning(c.collider->GetType().name + " on " + c.collider->name() +
                      " is under a Rigidbody and is left out of the simulation");
    return;
  }
  c.body = b;
  if (c.trigger) {
    b->triggers.push_back(&c);
    std::sort(b->triggers.begin(), b->triggers.end(),
              [](const ColliderRec* x, const ColliderRec* y) { return x->creation < y->creation; });
    AddStaticObject(c);
  } else {
    b->solids.push_back(&c);
    RebuildBody(*b);
  }
}

void PhysicsWorld::Impl::Detach(ColliderRec& c, bool rebuild) {
  Unwatch(c);
  collidersListed = false;
  RemoveStaticObject(c);
  BodyRec* b = c.body;
  if (!b) return;
  c.body = nullptr;
  c.childIndex = -1;
  std::erase(b->triggers, &c);
  auto it = std::find(b->solids.begin(), b->solids.end(), &c);
  if (it == b->solids.end()) return;
  b->solids.erase(it);
  // The compound still points at the shape: rebuild it before the shape can go.
  if (rebuild) RebuildBody(*b);
}

void PhysicsWorld::Impl::AddStaticObject(ColliderRec& c) {
  if (!c.shape) return;
  c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserPointer(&c.tag);
  if (c.trigger) {
    // Triggers stay awake so overlaps with resting bodies keep being checked.
    o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                        btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    o.forceActivationState(ISLAND_SLEEPING);
  }
  RefreshTag(c);
  if (c.body) {
    ComputeRelativePose(c, *c.body);
    btTransform t = c.body->body->getWorldTransform() *
                    btTransform(ToBt(c.relRotation), ToBt(c.relPosition - c.body->com));
    o.setWorldTransform(t);
    o.setInterpolationWorldTransform(t);
  } else {
    PushStaticPose(c);
  }
  world.addCollisionObject(&o, -1, -1);
  c.objectInWorld = true;
  StaticsChanged(c);
}

void PhysicsWorld::Impl::RemoveStaticObject(ColliderRec& c) {
  if (c.objectInWorld) {
    world.removeCollisionObject(c.object.get());
    StaticsChanged(c);
  }
  c.objectInWorld = false;
  c.inRayTree = false;
  c.object.reset();
}

void PhysicsWorld::Impl::ComputeRelativePose(ColliderRec& c, const BodyRec& b) {
  const Transform* bt = b.rigidbody->transform();
  const Transform* ct = c.collider->transform();
  Quaternion inverse = Quaternion::Inverse(bt->rotation());
  c.relPosition = inverse * (ct->TransformPoint(c.collider->center) - bt->position());
  c.relRotation = (inverse * ct->rotation()).normalized();
  c.seenChange = ct->changeCount();
}

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
  ++bodyChanges;
  auto byCreation = [](const ColliderRec* x, const ColliderRec* y) {
    return x->creation < y->creation;
  };
  std::sort(b.solids.begin(), b.solids.end(), byCreation);
  std::sort(b.triggers.begin(), b.triggers.end(), byCreation);
  if (b.inWorld) world.removeRigidBody(b.body.get());
  b.inWorld = false;
  Rigidbody& rb = *b.rigidbody;
  for (ColliderRec* c : b.solids) ComputeRelativePose(*c, b);
  for (ColliderRec* c : b.triggers) ComputeRelativePose(*c, b);
  ShapeBuilder::ComputeMassProperties(b.solids, 1, rb._computedCenterOfMass, b.unitInertia);
  b.com = rb._centerOfMassSet ? rb._centerOfMass : rb._computedCenterOfMass;
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderRec& c = *b.solids[i];
    c.childIndex = static_cast<int>(i);
    compound->addChildShape(btTransform(ToBt(c.relRotation), ToBt(c.relPosition - b.com)),
                            c.shape.get());
  }
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  ApplyBodySettings(b);
  const Transform* t = rb.transform();
  PushBodyPose(b, t->position(), t->rotation(), true);
  b.seenChange = t->changeCount();
  RefreshTags(b);
  world.addRigidBody(b.body.get(), -1, -1);
  b.inWorld = true;
  if (!b.kinematic) b.body->activate(true);
  ++rb._massVersion;
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyRec& b) {
  ++bodyChanges;
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  b.mass = rb.mass;
  b.kinematic = rb.isKinematic;
  b.useGravity = rb.useGravity;
  b.constraints = rb.constraints;
  float mass = std::isfinite(rb.mass) && rb.mass > 1e-7f ? rb.mass : 1e-7f;
  RigidbodyConstraints c = rb.constraints;
  rb._inertia = b.unitInertia * mass;
  Vector3 inertia = rb._inertia;
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationX)) inertia.x = 0;
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationY)) inertia.y = 0;
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationZ)) inertia.z = 0;
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // A kinematic body stays out of the static list so Bullet derives its velocity from moves.
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setMassProps(mass, ToBt(inertia));
    body.setCollisionFlags(flags);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
  }
  body.updateInertiaTensor();
  body.setLinearFactor(
      btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
  body.setAngularFactor(HasConstraint(c, RigidbodyConstraints::FreezeRotation) ? 0.0f : 1.0f);
  b.gravity = b.useGravity && !b.kinematic ? gravity : Vector3::zero();
  body.setGravity(ToBt(b.gravity));
  float thinnest = Mathf::Infinity;
  for (const ColliderRec* s : b.solids) {
    float r = 0;
    switch (s->type) {
      case ColliderShape::Box:
        r = std::min({s->halfExtents.x, s->halfExtents.y, s->halfExtents.z});
        break;
      case ColliderShape::Sphere:
      case ColliderShape::Capsule:
        r = s->radius;
        break;
      default:
        break;
    }
    if (r > 0) thinnest = std::min(thinnest, r);
  }
  // Bullet's own continuous collision skips compound shapes; the world sweeps instead.
  bool sweeps = !b.kinematic && std::isfinite(thinnest);
  b.sweepThreshold = sweeps ? thinnest : 0;
  b.sweepRadius = sweeps ? thinnest * 0.8f : 0;
  b.tag.dynamic = !b.kinematic;
}

void PhysicsWorld::Impl::ApplySettingsIfChanged(BodyRec& b) {
  Rigidbody& rb = *b.rigidbody;
  if (rb.mass == b.mass && rb.isKinematic == b.kinematic && rb.useGravity == b.useGravity &&
      rb.constraints == b.constraints)
    return;
  bool kinematicChanged = rb.isKinematic != b.kinematic;
  bool massChanged = rb.mass != b.mass;
  ApplyBodySettings(b);
  // Kinematic bodies pair differently with static ones: recreate the broadphase entry.
  if (kinematicChanged) RefreshProxy(b.body.get());
  if (!b.kinematic) b.body->activate(true);
  if (massChanged) ++rb._massVersion;
}

void PhysicsWorld::Impl::ShiftCenterOfMass(BodyRec& b, const Vector3& com) {
  if (com == b.com) return;
  Vector3 position = BodyPosition(b);
  Quaternion rotation = BodyRotation(b);
  btVector3 w = b.body->getAngularVelocity();
  btVector3 v = b.body->getLinearVelocity() + w.cross(ToBt(rotation * (com - b.com)));
  b.com = com;
  for (size_t i = 0; i < b.solids.size(); ++i) {
    const ColliderRec& c = *b.solids[i];
    b.compound->updateChildTransform(static_cast<int>(i),
                                     btTransform(ToBt(c.relRotation), ToBt(c.relPosition - com)),
                                     i + 1 == b.solids.size());
  }
  PushBodyPose(b, position, rotation, true);
  b.body->setLinearVelocity(v);
  ++b.rigidbody->_massVersion;
}

void PhysicsWorld::Impl::RefreshTags(BodyRec& b) {
  b.tag.layerBits = 0;
  b.tag.collideMask = 0;
  for (const ColliderRec* c : b.solids) {
    b.tag.layerBits |= LayerBit(c->layer);
    b.tag.collideMask |= Physics::GetLayerCollisionMask(c->layer);
  }
  b.tag.dynamic = !b.kinematic;
}

void PhysicsWorld::Impl::RefreshTag(ColliderRec& c) {
  c.tag.body = c.body;
  c.tag.collider = &c;
  c.tag.layerBits = LayerBit(c.layer);
  c.tag.collideMask = Physics::GetLayerCollisionMask(c.layer);
  c.tag.trigger = c.trigger;
  c.tag.dynamic = false;
}

void PhysicsWorld::Impl::RefreshProxy(btCollisionObject* o) {
  if (o && o->getBroadphaseHandle()) world.refreshBroadphaseProxy(o);
}

// ---- poses ----

Vector3 PhysicsWorld::Impl::BodyPosition(const BodyRec& b) const {
  const btTransform& t = b.body->getWorldTransform();
  return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * b.com;
}

Quaternion PhysicsWorld::Impl::BodyRotation(const BodyRec& b) const {
  return FromBt(b.body->getWorldTransform().getRotation());
}

void PhysicsWorld::Impl::PushBodyPose(BodyRec& b, const Vector3& position,
                                      const Quaternion& rotation, bool teleport) {
  ++bodyChanges;
  Quaternion q = rotation.normalized();
  btTransform t(ToBt(q), ToBt(position + q * b.com));
  b.body->setWorldTransform(t);
  // A kinematic body moved without teleporting keeps its old interpolation pose, from which
  // Bullet derives the velocity it pushes others with.
  if (teleport || !b.kinematic) b.body->setInterpolationWorldTransform(t);
  if (b.inWorld) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::PushStaticPose(ColliderRec& c) {
  Transform* t = PoseTransform(c);
  btTransform pose;
  if (c.type == ColliderShape::Terrain) {
    const Terrain* terrain = static_cast<const TerrainCollider*>(c.collider)->terrainData();
    Vector3 size = terrain ? terrain->size : Vector3::zero();
    // Bullet centres a height field on its bounds.
    Vector3 p =
        t->position() + Vector3(size.x * 0.5f, (c.minHeight + c.maxHeight) * 0.5f, size.z * 0.5f);
    pose = btTransform(btQuaternion::getIdentity(), ToBt(p));
  } else {
    Vector3 p =
        c.type == ColliderShape::Mesh ? t->position() : t->TransformPoint(c.collider->center);
    pose = btTransform(ToBt(t->rotation()), ToBt(p));
  }
  c.object->setWorldTransform(pose);
  c.object->setInterpolationWorldTransform(pose);
  if (c.objectInWorld) world.updateSingleAabb(c.object.get());
  c.seenChange = t->changeCount();
  if (c.inRayTree) {
    c.moved = true;
    StaticsChanged(c);
  }
}

void PhysicsWorld::Impl::PlaceAttachedTriggers() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.triggers.empty()) continue;
    const btTransform& bodyPose = b.body->getWorldTransform();
    for (ColliderRec* c : b.triggers) {
      if (!c->objectInWorld) continue;
      c->object->setWorldTransform(bodyPose *
                                   btTransform(ToBt(c->relRotation), ToBt(c->relPosition - b.com)));
      world.updateSingleAabb(c->object.get());
    }
  }
}

// ---- the step ----

void PhysicsWorld::Impl::Sync() {
  if (matrixVersion != Physics::collisionMatrixVersion()) {
    matrixVersion = Physics::collisionMatrixVersion();
    for (auto& b : bodies) {
      RefreshTags(*b);
      RefreshProxy(b->body.get());
    }
    for (auto& c : colliders)
      if (c->objectInWorld) {
        RefreshTag(*c);
        RefreshProxy(c->object.get());
      }
  }
  if (!(gravity == Physics::gravity)) {
    gravity = Physics::gravity;
    world.setGravity(ToBt(gravity));
    for (auto& b : bodies) {
      b->gravity = b->useGravity && !b->kinematic ? gravity : Vector3::zero();
      b->body->setGravity(ToBt(b->gravity));
    }
  }

  // The watched static colliders are looked at one by one only when one of them moved, changed
  // layer or had a field edited; otherwise the rest, in creation order as always.
  if (!collidersListed) ListColliders();
  bool all = staticsReported;
  for (size_t i = 0; i < watchedStatics.size() && !all; ++i) {
    const WatchedStatic& w = watchedStatics[i];
    all = w.collider->isTrigger != w.trigger ||
          !ShapeBuilder::SameFields(w.key, w.type, w.lossyScale, *w.collider);
  }
  if (all) {
    staticsReported = false;
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    collidersListed = false;
  } else {
    for (size_t i = 0; i < polled.size(); ++i) SyncCollider(*polled[i]);
  }
  SyncBodies();
}

void PhysicsWorld::Impl::ListColliders() {
  collidersListed = true;
  watchedStatics.clear();
  polled.clear();
  for (const auto& cp : colliders) {
    ColliderRec& c = *cp;
    if (!c.watched) {
      polled.push_back(&c);
      continue;
    }
    WatchedStatic& w = watchedStatics.emplace_back();
    w.collider = c.collider;
    w.key = c.key;
    w.type = c.type;
    w.lossyScale = c.lossyScale;
    w.trigger = c.trigger;
  }
}

void PhysicsWorld::Impl::SyncCollider(ColliderRec& c) {
  if (c.homeless) return;
  Collider& col = *c.collider;
  if (c.watched) {
    // A static collider hears of its moves and layer changes; only its fields are read here.
    if (!c.changeReported && col.isTrigger == c.trigger && ShapeBuilder::SameFields(c, col))
      return;
    c.changeReported = false;
  }
  const Transform* ct = c.transform;
  // Most colliders are untouched from step to step: same pose, flags, layer and shape (the
  // colliders of a moving body move with it, their scale and shape unchanged).
  const uint64_t scaleChanges = ct->scaleChangeCount();
  if (scaleChanges == c.scaleSeen && col.isTrigger == c.trigger &&
      col.gameObject()->layer() == c.layer && ShapeBuilder::SameFields(c, col)) {
    const Transform* pose = c.body || c.type != ColliderShape::Terrain ? ct : PoseTransform(c);
    if (pose->changeCount() == c.seenChange || (!c.body && !c.objectInWorld)) return;
  }
  bool retrigger = col.isTrigger != c.trigger;
  if (scaleChanges != c.scaleSeen) {
    c.lossyScale = ct->lossyScale();
    c.scaleSeen = scaleChanges;
  }
  if (retrigger || !ShapeBuilder::Matches(col, c.lossyScale, c.key)) {
    ShapeKey key = ShapeBuilder::KeyOf(col, c.lossyScale);
    Detach(c, true);
    c.trigger = col.isTrigger;
    if (!(key == c.key)) ShapeBuilder::Build(c, col);
    Home(c);
    return;
  }
  int layer = col.gameObject()->layer();
  if (layer != c.layer) {
    // New layers decide pairs from this step on: recreate the broadphase entry.
    c.layer = layer;
    if (c.objectInWorld) {
      RefreshTag(c);
      RefreshProxy(c.object.get());
      StaticsChanged(c);
    } else if (c.body) {
      RefreshTags(*c.body);
      RefreshProxy(c.body->body.get());
      ++bodyChanges;
    }
  }
  if (c.body) {
    if (ct->changeCount() == c.seenChange) return;
    Vector3 oldPosition = c.relPosition;
    Quaternion oldRotation = c.relRotation;
    ComputeRelativePose(c, *c.body);
    if (Near(oldPosition, c.relPosition) && Near(oldRotation, c.relRotation)) return;
    if (c.trigger) return;  // placed from the new relative pose before the step
    RebuildBody(*c.body);
  } else if (c.objectInWorld &&
             (c.type == ColliderShape::Terrain ? PoseTransform(c) : ct)->changeCount() !=
                 c.seenChange) {
    PushStaticPose(c);
  }
}

void PhysicsWorld::Impl::SyncBodies() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Rigidbody& rb = *b.rigidbody;
    ApplySettingsIfChanged(b);
    Transform* t = rb.transform();
    if (t->changeCount() != b.seenChange) {
      PushBodyPose(b, t->position(), t->rotation(), true);
      b.seenChange = t->changeCount();
      if (!b.kinematic) b.body->activate(true);
    }
    b.movedByMove = false;
    if (rb._movePositionPending || rb._moveRotationPending) {
      Vector3 p = rb._movePositionPending ? rb._movePosition : BodyPosition(b);
      Quaternion q = rb._moveRotationPending ? rb._moveRotation : BodyRotation(b);
      rb._movePositionPending = rb._moveRotationPending = false;
      if (Finite(p)) {
        PushBodyPose(b, p, q, false);
        b.movedByMove = true;
        if (!b.kinematic) b.body->activate(true);
      }
    }
  }
}

void PhysicsWorld::Impl::ApplyForces(float dt) {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    if (b.kinematic || !body.isActive()) {
      if (rb._hasForces) rb.ClearForces();
      b.preStepVelocity = b.kinematic ? FromBt(body.getLinearVelocity()) : Vector3::zero();
      continue;
    }
    btVector3 v = body.getLinearVelocity();
    btVector3 w = body.getAngularVelocity();
    if (rb._hasForces) {
      float invMass = body.getInvMass();
      const btMatrix3x3& invInertia = body.getInvInertiaTensorWorld();
      v += ToBt(rb._linear[0]) * (dt * invMass) + ToBt(rb._linear[1]) * dt +
           ToBt(rb._linear[2]) * invMass + ToBt(rb._linear[3]);
      w += invInertia * (ToBt(rb._angular[0]) * dt + ToBt(rb._angular[2])) +
           ToBt(rb._angular[1]) * dt + ToBt(rb._angular[3]);
      rb.ClearForces();
    }
    v *= body.getLinearFactor();
    w = LockRotation(b, w);
    v *= 1.0f / (1.0f + dt * std::max(0.0f, rb.drag));
    w *= 1.0f / (1.0f + dt * std::max(0.0f, rb.angularDrag));
    float maxW = std::max(0.0f, rb.maxAngularVelocity);
    if (w.length2() > maxW * maxW) w *= maxW / w.length();
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    b.preStepVelocity = FromBt(v);
    b.preStepOrigin = body.getWorldTransform().getOrigin();
  }
}

btVector3 PhysicsWorld::Impl::LockRotation(const BodyRec& b, const btVector3& w) const {
  RigidbodyConstraints c = b.constraints & RigidbodyConstraints::FreezeRotation;
  if (c == RigidbodyConstraints::None) return w;
  if (c == RigidbodyConstraints::FreezeRotation) return btVector3(0, 0, 0);
  // Frozen axes are the body's own: remove the spin about them in body space.
  const btMatrix3x3& basis = b.body->getWorldTransform().getBasis();
  btVector3 local = basis.transpose() * w;
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationX)) local.setX(0);
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationY)) local.setY(0);
  if (HasConstraint(c, RigidbodyConstraints::FreezeRotationZ)) local.setZ(0);
  return basis * local;
}

void PhysicsWorld::Impl::AfterStep() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (b.kinematic || !b.body->isActive()) continue;
    Rigidbody& rb = *b.rigidbody;
    btVector3 w = LockRotation(b, b.body->getAngularVelocity());
    float maxW = std::max(0.0f, rb.maxAngularVelocity);
    if (w.length2() > maxW * maxW) w *= maxW / w.length();
    b.body->setAngularVelocity(w);
    ClampFastMotion(b);
  }
  // The broadphase bounds are brought up to the new poses by the next step; the rays in between
  // take each body's bounds from its pose (BuildBodyRays).
}

btScalar PhysicsWorld::Impl::HalfDepthAlong(const BodyRec& b, const btMatrix3x3& basis,
                                            const btVector3& direction) const {
  // In the body's frame: the span of its solid colliders' projections on the direction.
  Vector3 d = FromBt(basis.transpose() * direction);
  float lo = Mathf::Infinity, hi = -Mathf::Infinity;
  for (const ColliderRec* c : b.solids) {
    float extent = 0;
    switch (c->type) {
      case ColliderShape::Box:
        for (int k = 0; k < 3; ++k) {
          Vector3 axis = c->relRotation * (k == 0   ? Vector3::right()
                                           : k == 1 ? Vector3::up()
                                                    : Vector3::forward());
          extent += c->halfExtents[k] * std::fabs(Vector3::Dot(d, axis));
        }
        break;
      case ColliderShape::Sphere:
        extent = c->radius;
        break;
      case ColliderShape::Capsule: {
        Vector3 axis = c->relRotation * (c->axis == 0   ? Vector3::right()
                                         : c->axis == 2 ? Vector3::forward()
                                                        : Vector3::up());
        extent = c->radius + c->halfLength * std::fabs(Vector3::Dot(d, axis));
        break;
      }
      default:
        continue;
    }
    float middle = Vector3::Dot(d, c->relPosition);
    lo = std::min(lo, middle - extent);
    hi = std::max(hi, middle + extent);
  }
  return hi > lo ? 0.5f * (hi - lo) : 0;
}

void PhysicsWorld::Impl::ClampFastMotion(BodyRec& b) {
  if (!(b.sweepThreshold > 0)) return;
  btTransform pose = b.body->getWorldTransform();
  btVector3 motion = pose.getOrigin() - b.preStepOrigin;
  btScalar moved2 = motion.length2();
  if (moved2 <= b.sweepThreshold * b.sweepThreshold) return;
  // A body that moved at most half its own depth along the way still overlaps anything it
  // reached, with its middle short of it, so the contact pushes it back: no sweep needed.
  btScalar halfDepth = HalfDepthAlong(b, pose.getBasis(), motion / std::sqrt(moved2));
  if (moved2 <= halfDepth * halfDepth) return;
  btSphereShape sphere(b.sweepRadius);
  SweepQuery query(b.preStepOrigin, pose.getOrigin());
  query.self = b.body.get();
  query.filter = filter.get();
  query.motion = motion;
  world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), b.preStepOrigin),
                        btTransform(btQuaternion::getIdentity(), pose.getOrigin()), query);
  if (!query.hasHit()) return;
  // Stop where the sphere first touches; the contact is resolved by the next step.
  pose.setOrigin(b.preStepOrigin + motion * query.m_closestHitFraction);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    bool moving = b.kinematic ? b.movedByMove : b.body->isActive();
    if (!moving) continue;
    Transform* t = b.rigidbody->transform();
    t->SetPositionAndRotation(BodyPosition(b), BodyRotation(b));
    b.seenChange = t->changeCount();
    // Child colliders moved with the body, not relative to it.
    for (std::vector<ColliderRec*>* list : {&b.solids, &b.triggers})
      for (ColliderRec* c : *list) {
        const Transform* ct = c->collider->transform();
        if (ct != t) c->seenChange = ct->changeCount();
      }
  }
}

void PhysicsWorld::FixedStep(float dt) {
  if (!(dt > 0)) return;
  ++_steps;
  Impl& impl = *_impl;
  impl.Flush();
  impl.Sync();
  for (size_t i = 0; i < _wheels.size(); ++i) {
    PhysicsWheel* w = _wheels[i];
    if (w->isActiveAndEnabled()) w->Step(dt);
  }
  impl.Flush();
  impl.ApplyForces(dt);
  impl.PlaceAttachedTriggers();
  impl.world.stepSimulation(dt, 0, dt);
  impl.AfterStep();
  ++impl.bodyChanges;
  impl.WriteBack();
  impl.events.Collect(impl.dispatcher);
}

void PhysicsWorld::DispatchEvents() { _impl->events.Dispatch(); }

}  // namespace apex
