// The broadphase ray walk, built optimized in every build type like the library it stands in
// for: the tree walk is header code of the library and is slow unoptimized.
#include "platform/physics/broadphase_ray.h"

namespace apex::physics_internal {
namespace {

/// Hands each broadphase leaf the ray reaches to the query, as the library's world ray test does.
struct RayLeafVisitor : btDbvt::ICollide {
  btTransform from, to;
  btCollisionWorld::RayResultCallback* query = nullptr;
  void Process(const btDbvtNode* leaf) override {
    if (query->m_closestHitFraction == btScalar(0)) return;
    auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!query->needsCollision(object->getBroadphaseHandle())) return;
    btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(),
                                    object->getWorldTransform(), *query);
  }
};

}  // namespace

void RayTestBroadphase(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& query,
                       btAlignedObjectArray<const btDbvtNode*>& stack) {
  RayLeafVisitor visitor;
  visitor.from.setIdentity();
  visitor.from.setOrigin(from);
  visitor.to.setIdentity();
  visitor.to.setOrigin(to);
  visitor.query = &query;
  btVector3 direction = (to - from).normalized();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] =
        direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
    signs[i] = inverse[i] < 0;
  }
  btScalar lambdaMax = direction.dot(to - from);
  const btVector3 noBox(0, 0, 0);
  for (btDbvt& set : broadphase.m_sets)
    set.rayTestInternal(set.m_root, from, to, inverse, signs, lambdaMax, noBox, noBox, stack,
                        visitor);
}

}  // namespace apex::physics_internal
