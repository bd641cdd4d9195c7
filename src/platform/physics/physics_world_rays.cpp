// Ray casts of a world: convex colliders tested exactly, triangle meshes and terrains by Bullet,
// all found through the broadphase's trees.
#include <cmath>

#include "platform/physics/broadphase_ray.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/ray_tests.h"

namespace apex {

using physics_internal::BodyRec;
using physics_internal::ColliderRec;
using physics_internal::FromBt;
using physics_internal::LayerBit;
using physics_internal::ObjectTag;
using physics_internal::ToBt;

namespace {

const ObjectTag* TagOf(const btCollisionObject* o) {
  return static_cast<const ObjectTag*>(o->getUserPointer());
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Ray cast through Bullet's broadphase: convex colliders are tested exactly here (with the
/// origin-inside rule), triangle meshes and terrains by Bullet.
struct RayQuery : public btCollisionWorld::RayResultCallback {
  Vector3 origin, direction;
  float length = 0;
  uint32_t mask = 0;
  const Rigidbody* ignore = nullptr;
  mutable const ColliderRec* best = nullptr;
  mutable float bestDistance = 0;
  mutable Vector3 bestNormal;

  RayQuery() { m_closestHitFraction = std::nextafter(1.0f, 2.0f); }

  void Consider(const ColliderRec& c, float distance, const Vector3& normal) const {
    if (!(distance <= length)) return;
    if (best &&
        (distance > bestDistance || (distance == bestDistance && c.creation >= best->creation)))
      return;
    best = &c;
    bestDistance = distance;
    bestNormal = normal;
    // Let later candidates at exactly this distance through, for the creation-order tie rule.
    const_cast<RayQuery*>(this)->m_closestHitFraction = std::nextafter(distance / length, 2.0f);
  }

  void TestConvex(const ColliderRec& c, const btTransform& pose) const {
    Vector3 center = FromBt(pose.getOrigin());
    Quaternion rotation = FromBt(pose.getRotation());
    float distance = 0;
    Vector3 normal;
    bool hit = false;
    switch (c.type) {
      case ColliderShape::Box:
        hit = RayTests::Box(center, rotation, c.halfExtents, origin, direction, length, distance,
                            normal);
        break;
      case ColliderShape::Sphere:
        hit = RayTests::Sphere(center, c.radius, origin, direction, length, distance, normal);
        break;
      case ColliderShape::Capsule:
        hit = RayTests::Capsule(center, rotation, c.axis, c.radius, c.halfLength, origin, direction,
                                length, distance, normal);
        break;
      default:
        break;
    }
    if (hit) Consider(c, distance, normal);
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectTag* tag = TagOf(object);
    if (!tag || tag->trigger) return false;
    if (!tag->collider) {
      const BodyRec* body = tag->body;
      if (!body || (ignore && body->rigidbody == ignore) || !(tag->layerBits & mask)) return false;
      const btCompoundShape& compound = *body->compound;
      for (size_t i = 0; i < body->solids.size(); ++i) {
        const ColliderRec& c = *body->solids[i];
        if (!(LayerBit(c.layer) & mask) || c.childIndex < 0) continue;
        TestConvex(c, object->getWorldTransform() * compound.getChildTransform(c.childIndex));
      }
      return false;
    }
    const ColliderRec& c = *tag->collider;
    if (!(LayerBit(c.layer) & mask)) return false;
    if (c.type == ColliderShape::Mesh || c.type == ColliderShape::Terrain) return true;
    TestConvex(c, object->getWorldTransform());
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const ObjectTag* tag = TagOf(r.m_collisionObject);
    if (!tag || !tag->collider) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Consider(*tag->collider, r.m_hitFraction * length, FromBt(n).normalized());
    return m_closestHitFraction;
  }
};

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit) const {
  return _impl->Raycast(origin, direction, maxDistance, layerMask, ignore, hit);
}

void PhysicsWorld::Impl::OptimizeStaticTree() {
  btDbvt& fixed = broadphase.m_sets[1];
  if (fixed.m_leaves == staticTreeLeaves) return;
  staticTreeLeaves = fixed.m_leaves;
  fixed.optimizeTopDown();
}

bool PhysicsWorld::Impl::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                 uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit) {
  hit = RaycastHit{};
  Flush();
  float length = direction.magnitude();
  if (!Finite(origin) || !std::isfinite(length) || !(length > 1e-12f)) return false;
  if (std::isnan(maxDistance) || maxDistance < 0) return false;
  RayQuery query;
  query.origin = origin;
  query.direction = direction / length;
  query.length = std::min(maxDistance, Physics::kMaxRayDistance);
  query.mask = layerMask;
  query.ignore = ignore;
  if (query.length == 0) query.length = 1e-6f;  // Bullet needs two distinct end points
  physics_internal::RayTestBroadphase(
      broadphase, ToBt(origin), ToBt(origin + query.direction * query.length), query, rayStack);
  if (!query.best || query.bestDistance > std::max(maxDistance, 0.0f)) return false;
  hit.distance = query.bestDistance;
  hit.point = origin + query.direction * query.bestDistance;
  hit.normal = query.bestNormal;
  hit.collider = query.best->collider;
  hit.rigidbody = query.best->body ? query.best->body->rigidbody : nullptr;
  return true;
}

}  // namespace apex
