// The humanoid rig's component types, registered by name for content files.
#include "platform/animation/animation_types.h"

#include "platform/animation/animator.h"
#include "platform/animation/humanoid_body.h"
#include "platform/animation/reference_hand.h"

namespace apex {

void RegisterAnimationTypes() {
  TypeRegistry::Register<Animator>();
  TypeRegistry::Register<HumanoidBody>();
  TypeRegistry::Register<ReferenceHand>();
}

}  // namespace apex
