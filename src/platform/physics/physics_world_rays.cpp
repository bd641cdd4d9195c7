// Ray casts of a world: one flat tree over the static colliders (mesh and terrain triangles in
// place, convex shapes by their bounds) and one over the bodies, rebuilt when they change;
// convex colliders are tested exactly here, static meshes and terrains moved by game code by
// Bullet.
#include <cmath>

#include "platform/core/frame_profile.h"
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
using physics_internal::RayTree;
using physics_internal::ToBt;

namespace {

const ObjectTag* TagOf(const btCollisionObject* o) {
  return static_cast<const ObjectTag*>(o->getUserPointer());
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The nearest hit of one ray: convex colliders are tested exactly here (with the origin-inside
/// rule), triangles by the trees, loose meshes and terrains by Bullet through this callback.
/// Equal distances go to the collider made first.
struct RayQuery : public btCollisionWorld::RayResultCallback {
  Vector3 origin, direction;
  float length = 0;
  uint32_t mask = 0;
  const Rigidbody* ignore = nullptr;
  const ColliderRec* best = nullptr;
  float bestDistance = 0;
  Vector3 bestNormal;

  RayQuery() { m_closestHitFraction = std::nextafter(1.0f, 2.0f); }

  /// How far the walks still need to look.
  float reach() const { return best ? bestDistance : length; }

  void Consider(const ColliderRec& c, float distance, const Vector3& normal) {
    if (!(distance <= length)) return;
    if (best &&
        (distance > bestDistance || (distance == bestDistance && c.creation >= best->creation)))
      return;
    best = &c;
    bestDistance = distance;
    bestNormal = normal;
    // Let later candidates at exactly this distance through, for the creation-order tie rule.
    m_closestHitFraction = std::nextafter(distance / length, 2.0f);
  }

  void TestConvex(const ColliderRec& c, const btTransform& pose) {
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

  /// A static collider met by the tree's bounds or kept out of the tree.
  void TestStatic(const ColliderRec& c) {
    const btCollisionObject& object = *c.object;
    if (c.type != ColliderShape::Mesh && c.type != ColliderShape::Terrain) {
      TestConvex(c, object.getWorldTransform());
      return;
    }
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * length));
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&object),
                                    object.getCollisionShape(), object.getWorldTransform(), *this);
  }

  /// Every solid collider of a body the ray's segment reaches by bounds.
  void TestBody(const BodyRec& b) {
    if ((ignore && b.rigidbody == ignore) || !(b.tag.layerBits & mask)) return;
    const btCollisionObject& object = *b.body;
    const btCompoundShape& compound = *b.compound;
    for (const ColliderRec* c : b.solids) {
      if (!(LayerBit(c->layer) & mask) || c->childIndex < 0) continue;
      TestConvex(*c, object.getWorldTransform() * compound.getChildTransform(c->childIndex));
    }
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

struct StaticVisitor : RayTree::Visitor {
  RayQuery& query;
  const std::vector<ColliderRec*>& owners;
  StaticVisitor(RayQuery& q, const std::vector<ColliderRec*>& o) : query(q), owners(o) {}
  float Triangle(uint32_t owner, float distance, const Vector3& normal) override {
    query.Consider(*owners[owner], distance, normal);
    return query.reach();
  }
  float Box(uint32_t owner) override {
    query.TestStatic(*owners[owner]);
    return query.reach();
  }
};

struct BodyVisitor : RayTree::Visitor {
  RayQuery& query;
  const std::vector<BodyRec*>& owners;
  BodyVisitor(RayQuery& q, const std::vector<BodyRec*>& o) : query(q), owners(o) {}
  float Triangle(uint32_t, float, const Vector3&) override { return query.reach(); }
  float Box(uint32_t owner) override {
    query.TestBody(*owners[owner]);
    return query.reach();
  }
};

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit) const {
  return _impl->Raycast(origin, direction, maxDistance, layerMask, ignore, hit);
}

void PhysicsWorld::Impl::BuildStaticRays() {
  staticRaysDirty = false;
  staticRays.Clear();
  staticOwners.clear();
  looseStatics.clear();
  size_t entries = 0;
  for (const auto& cp : colliders) {
    // A terrain of R² samples makes ((R - 1) / 4 rounded up)² tiles.
    auto side = static_cast<size_t>(std::sqrt(static_cast<double>(cp->heights.size()))) / 4 + 1;
    entries += cp->type == ColliderShape::Mesh      ? cp->mesh.indices.size() / 3
               : cp->type == ColliderShape::Terrain ? side * side
                                                    : 1;
  }
  staticRays.Reserve(entries);
  for (const auto& cp : colliders) {
    ColliderRec& c = *cp;
    c.inRayTree = false;
    if (!c.objectInWorld || c.trigger || c.body || !c.shape) continue;
    // A static collider that game code moves stays out of the tree, which would have to be
    // rebuilt at every move.
    if (c.moved) {
      looseStatics.push_back(&c);
      continue;
    }
    c.inRayTree = true;
    auto index = static_cast<uint32_t>(staticOwners.size());
    staticOwners.push_back(&c);
    staticRays.SetOwnerBits(index, LayerBit(c.layer));
    const btTransform& pose = c.object->getWorldTransform();
    if (c.type == ColliderShape::Mesh) {
      const std::vector<float>& v = c.mesh.vertices;
      const std::vector<int>& corners = c.mesh.indices;
      auto corner = [&](size_t k) {
        size_t i = static_cast<size_t>(corners[k]) * 3;
        return FromBt(pose * btVector3(v[i], v[i + 1], v[i + 2]));
      };
      for (size_t k = 0; k + 2 < corners.size(); k += 3)
        staticRays.AddTriangle(index, corner(k), corner(k + 1), corner(k + 2));
      continue;
    }
    if (c.type == ColliderShape::Terrain) {
      // Bullet centres the height field on its bounds; the tree wants its first sample's place.
      auto res = static_cast<int>(std::lround(std::sqrt(static_cast<double>(c.heights.size()))));
      if (res >= 2 && static_cast<size_t>(res) * static_cast<size_t>(res) == c.heights.size()) {
        Vector3 cell = FromBt(c.shape->getLocalScaling());
        float half = static_cast<float>(res - 1) * 0.5f;
        Vector3 first = FromBt(pose.getOrigin()) -
                        Vector3(cell.x * half, (c.minHeight + c.maxHeight) * 0.5f, cell.z * half);
        staticRays.AddHeightfield(index, first, cell.x, cell.z, res, c.heights.data());
        continue;
      }
    }
    btVector3 min, max;
    c.shape->getAabb(pose, min, max);
    staticRays.AddBox(index, FromBt(min), FromBt(max));
  }
  staticRays.Build(true);
}

void PhysicsWorld::Impl::BuildBodyRays() {
  bodyRaysBuilt = bodyChanges;
  bodyScratch.clear();
  bodyMins.clear();
  bodyMaxs.clear();
  for (const auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.solids.empty()) continue;
    bodyScratch.push_back(&b);
    btVector3 min, max;
    b.compound->getAabb(b.body->getWorldTransform(), min, max);
    bodyMins.push_back(FromBt(min));
    bodyMaxs.push_back(FromBt(max));
  }
  // The same bodies as in the tree: the bounds move, the tree's shape stays for a while.
  if (bodyScratch == bodyOwners && bodyRefits < kBodyRefits) {
    ++bodyRefits;
    for (uint32_t i = 0; i < bodyOwners.size(); ++i)
      bodyRays.SetOwnerBits(i, bodyOwners[i]->tag.layerBits);
    bodyRays.Refit(bodyMins, bodyMaxs);
    return;
  }
  bodyRefits = 0;
  bodyOwners.swap(bodyScratch);
  bodyRays.Clear();
  for (uint32_t i = 0; i < bodyOwners.size(); ++i) {
    bodyRays.SetOwnerBits(i, bodyOwners[i]->tag.layerBits);
    bodyRays.AddBox(i, bodyMins[i], bodyMaxs[i]);
  }
  bodyRays.Build(false, true);
}

bool PhysicsWorld::Impl::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                 uint32_t layerMask, const Rigidbody* ignore, RaycastHit& hit) {
  FrameProfile::CountRay();
  FrameProfile::Scope timed(FrameProfile::kRays);
  hit = RaycastHit{};
  Flush();
  float length = direction.magnitude();
  if (!Finite(origin) || !std::isfinite(length) || !(length > 1e-12f)) return false;
  if (std::isnan(maxDistance) || maxDistance < 0) return false;
  if (staticRaysDirty) BuildStaticRays();
  if (bodyRaysBuilt != bodyChanges) BuildBodyRays();
  RayQuery query;
  query.origin = origin;
  query.direction = direction / length;
  query.length = std::min(maxDistance, Physics::kMaxRayDistance);
  query.mask = layerMask;
  query.ignore = ignore;
  if (query.length == 0) query.length = 1e-6f;  // a segment needs two distinct end points
  // The bodies first: they are few, and a body met near (a racer ahead) shortens the walk of
  // the static tree. Which hit wins does not depend on the order (ties go by creation).
  BodyVisitor moving(query, bodyOwners);
  bodyRays.Raycast(origin, query.direction, query.length, layerMask, moving);
  StaticVisitor statics(query, staticOwners);
  staticRays.Raycast(origin, query.direction, query.reach(), layerMask, statics);
  for (const ColliderRec* c : looseStatics)
    if (LayerBit(c->layer) & layerMask) query.TestStatic(*c);
  if (!query.best || query.bestDistance > std::max(maxDistance, 0.0f)) return false;
  hit.distance = query.bestDistance;
  hit.point = origin + query.direction * query.bestDistance;
  hit.normal = query.bestNormal;
  hit.collider = query.best->collider;
  hit.rigidbody = query.best->body ? query.best->body->rigidbody : nullptr;
  return true;
}

}  // namespace apex
