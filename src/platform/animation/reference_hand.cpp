// Builds the reference hand's fingers with the rig's own layout.
#include "platform/animation/reference_hand.h"

#include "platform/animation/humanoid_skeleton.h"

namespace apex {

void ReferenceHand::Awake() {
  if (transform()->childCount() > 0) return;
  HumanoidSkeleton::BuildFingers(*transform(), left, height, curl);
}

}  // namespace apex
