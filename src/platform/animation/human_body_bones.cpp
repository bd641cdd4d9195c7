// Bone names of the humanoid rig.
#include "platform/animation/human_body_bones.h"

namespace apex {

// Converts between bones and their names through the enum's name table, by index one way and by
// linear search the other; both stop short of the final entry, LastBone, which stands for no bone.
const char* HumanBoneName(HumanBodyBones bone) {
  const auto& names = EnumNames<HumanBodyBones>::kNames;
  auto i = static_cast<size_t>(bone);
  if (i >= names.size() - 1) return "";
  return names[i];
}

HumanBodyBones HumanBoneFromName(std::string_view name) {
  const auto& names = EnumNames<HumanBodyBones>::kNames;
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (name == names[i]) return static_cast<HumanBodyBones>(i);
  return HumanBodyBones::LastBone;
}

}  // namespace apex
