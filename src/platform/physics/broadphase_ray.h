// Ray casts through the broadphase's trees with a stack the caller keeps between rays.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace apex::physics_internal {

/// Runs `query` on every collision object whose broadphase box the segment `from`-`to` crosses
/// before the closest hit so far, as btCollisionWorld::rayTest does through
/// btDbvtBroadphase::rayTest (same trees, same hits). The library's thread-safe build gives each
/// of its rays a fresh stack from the allocator; this walk reuses `stack`.
void RayTestBroadphase(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& query,
                       btAlignedObjectArray<const btDbvtNode*>& stack);

}  // namespace apex::physics_internal
