// The bone layout of the humanoid rig: which bone hangs from which, and where each sits in the
// rest pose (standing, arms hanging, palms in, feet forward), scaled to a body height.
#pragma once

#include <vector>

#include "platform/animation/human_body_bones.h"
#include "platform/core/transform.h"

namespace apex {

class HumanoidSkeleton {
 public:
  /// Body height the rest offsets are given for, metres.
  static constexpr float kReferenceHeight = 1.75f;

  /// The bone a bone hangs from (LastBone for the hips).
  static HumanBodyBones Parent(HumanBodyBones bone);
  /// Offset from the parent bone in the rest pose, metres at kReferenceHeight, in the rig's
  /// axes (+x right, +y up, +z forward).
  static Vector3 RestOffset(HumanBodyBones bone);
  /// Whether the bone is one of a hand's fingers.
  static bool IsFinger(HumanBodyBones bone);
  /// The bones a limb goal moves: upper, middle and end.
  static void Limb(AvatarIKGoal goal, HumanBodyBones& upper, HumanBodyBones& middle,
                   HumanBodyBones& end);

  /// Builds every bone as a child object of `root` (the hips directly under it), named after
  /// the bone, in the rest pose for a body `height` metres tall; `bones` receives them indexed
  /// by HumanBodyBones. Objects are made in enum order, so children follow their parents.
  static void Build(Transform& root, float height, std::vector<Transform*>& bones);
  /// Adds three-joint fingers under `hand`, as the rig's hands have them (same names, count and
  /// hierarchy order), curled towards the palm by `curl` (0 straight, 1 closed round a grip).
  static void BuildFingers(Transform& hand, bool left, float height, float curl);
  /// The local rotation that curls a finger joint of that hand by `curl`.
  static Quaternion FingerCurl(HumanBodyBones bone, float curl);
};

}  // namespace apex
