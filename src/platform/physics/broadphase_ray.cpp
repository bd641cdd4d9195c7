// The broadphase ray walk, built optimized in every build type like the library it stands in
// for: the tree walk is header code of the library and is slow unoptimized.
#include "platform/physics/broadphase_ray.h"

#include <algorithm>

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

/// btDbvt::rayTestInternal's walk, with two cheaper ways past a node that cannot matter: a box
/// apart from the segment's own box is passed over before the slab test, and so is a box the
/// ray enters only beyond the closest hit found so far. Neither can hide a hit: every hit lies
/// inside the segment's box, and nothing beyond the closest hit is reported.
void WalkTree(const btDbvt& tree, const btVector3& from, const btVector3& inverse,
              const unsigned int signs[3], btScalar lambdaMax, const btVector3& segmentMin,
              const btVector3& segmentMax, btAlignedObjectArray<const btDbvtNode*>& stack,
              RayLeafVisitor& visitor) {
  if (!tree.m_root) return;
  constexpr int kInitialStack = 128;
  if (stack.size() < kInitialStack) stack.resize(kInitialStack);
  int depth = 1;
  stack[0] = tree.m_root;
  btVector3 bounds[2];
  const btScalar& closest = visitor.query->m_closestHitFraction;
  do {
    const btDbvtNode* node = stack[--depth];
    const btVector3& lo = node->volume.Mins();
    const btVector3& hi = node->volume.Maxs();
    if (lo.x() > segmentMax.x() || hi.x() < segmentMin.x() || lo.y() > segmentMax.y() ||
        hi.y() < segmentMin.y() || lo.z() > segmentMax.z() || hi.z() < segmentMin.z())
      continue;
    bounds[0] = lo;
    bounds[1] = hi;
    // A little past the closest hit, so boxes entered at that very distance are still walked.
    btScalar reach = std::min(lambdaMax, closest * lambdaMax * btScalar(1.00001) + btScalar(1e-5));
    btScalar tmin = 1, lambdaMin = 0;
    if (!btRayAabb2(from, inverse, signs, bounds, tmin, lambdaMin, reach)) continue;
    if (node->isinternal()) {
      if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
      stack[depth++] = node->childs[0];
      stack[depth++] = node->childs[1];
    } else {
      visitor.Process(node);
    }
  } while (depth);
}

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
  btVector3 segmentMin = from, segmentMax = from;
  segmentMin.setMin(to);
  segmentMax.setMax(to);
  for (const btDbvt& set : broadphase.m_sets)
    WalkTree(set, from, inverse, signs, lambdaMax, segmentMin, segmentMax, stack, visitor);
}

}  // namespace apex::physics_internal
