// The bones of a humanoid rig, by name: torso, head, limbs and three joints per finger, and the
// goals and hints of its limbs for inverse kinematics.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

enum class HumanBodyBones {
  Hips,
  LeftUpperLeg,
  RightUpperLeg,
  LeftLowerLeg,
  RightLowerLeg,
  LeftFoot,
  RightFoot,
  Spine,
  Chest,
  Neck,
  Head,
  LeftShoulder,
  RightShoulder,
  LeftUpperArm,
  RightUpperArm,
  LeftLowerArm,
  RightLowerArm,
  LeftHand,
  RightHand,
  LeftToes,
  RightToes,
  LeftThumbProximal,
  LeftThumbIntermediate,
  LeftThumbDistal,
  LeftIndexProximal,
  LeftIndexIntermediate,
  LeftIndexDistal,
  LeftMiddleProximal,
  LeftMiddleIntermediate,
  LeftMiddleDistal,
  LeftRingProximal,
  LeftRingIntermediate,
  LeftRingDistal,
  LeftLittleProximal,
  LeftLittleIntermediate,
  LeftLittleDistal,
  RightThumbProximal,
  RightThumbIntermediate,
  RightThumbDistal,
  RightIndexProximal,
  RightIndexIntermediate,
  RightIndexDistal,
  RightMiddleProximal,
  RightMiddleIntermediate,
  RightMiddleDistal,
  RightRingProximal,
  RightRingIntermediate,
  RightRingDistal,
  RightLittleProximal,
  RightLittleIntermediate,
  RightLittleDistal,
  LastBone
};

/// The end of a limb that inverse kinematics pulls onto a target.
enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
/// The middle joint of a limb, which bends towards its hint.
enum class AvatarIKHint { LeftKnee, RightKnee, LeftElbow, RightElbow };

/// The bone's name as the rig's scene objects carry it ("Hips", "LeftHand", ...); "" for
/// LastBone or a value out of range.
const char* HumanBoneName(HumanBodyBones bone);
/// The bone of that name, or LastBone.
HumanBodyBones HumanBoneFromName(std::string_view name);

}  // namespace apex

APEX_ENUM(apex::HumanBodyBones, "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftThumbProximal", "LeftThumbIntermediate", "LeftThumbDistal", "LeftIndexProximal", "LeftIndexIntermediate", "LeftIndexDistal", "LeftMiddleProximal", "LeftMiddleIntermediate", "LeftMiddleDistal", "LeftRingProximal", "LeftRingIntermediate", "LeftRingDistal", "LeftLittleProximal", "LeftLittleIntermediate", "LeftLittleDistal", "RightThumbProximal", "RightThumbIntermediate", "RightThumbDistal", "RightIndexProximal", "RightIndexIntermediate", "RightIndexDistal", "RightMiddleProximal", "RightMiddleIntermediate", "RightMiddleDistal", "RightRingProximal", "RightRingIntermediate", "RightRingDistal", "RightLittleProximal", "RightLittleIntermediate", "RightLittleDistal", "LastBone");
APEX_ENUM(apex::AvatarIKGoal, "LeftFoot", "RightFoot", "LeftHand", "RightHand");
APEX_ENUM(apex::AvatarIKHint, "LeftKnee", "RightKnee", "LeftElbow", "RightElbow");
