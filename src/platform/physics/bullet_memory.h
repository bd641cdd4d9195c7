// Bullet's memory hooks: freed blocks are kept for reuse, so the contact pairs and algorithms
// that come and go every step cost no system allocation once the world is warm.
#pragma once

#include <cstdint>

namespace apex::physics_internal {

class BulletMemory {
 public:
  /// Routes Bullet's allocations through the recycling pool; must run before Bullet allocates
  /// anything (PhysicsWorld does it first). Safe to call again.
  static void Install();
  /// Blocks requested from the system so far (a warm world requests none per step).
  static uint64_t systemAllocations();
};

}  // namespace apex::physics_internal
