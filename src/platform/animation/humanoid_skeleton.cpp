// Rest pose of the humanoid rig and the building of its bones.
#include "platform/animation/humanoid_skeleton.h"

#include "platform/core/mathf.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace apex {
namespace {

using B = HumanBodyBones;

// Describes a humanoid rig as functions of a bone's enum value and turns that description into
// scene objects. Build walks the whole enum and asks Parent and RestOffset about each bone, while
// BuildFingers makes the fingers of a single hand and adds the rotations from FingerCurl. Finger
// handling is arithmetic on enum values: each hand's fifteen joints must be contiguous, thumb
// first and proximal to distal, with nothing but fingers from LeftThumbProximal up to LastBone. No
// state is kept between calls.
constexpr int kFingerBones = 15;  // five fingers of three joints each

int Index(B bone) { return static_cast<int>(bone); }
bool IsLeftFinger(B bone) {
  return Index(bone) >= Index(B::LeftThumbProximal) &&
         Index(bone) < Index(B::LeftThumbProximal) + kFingerBones;
}

/// Finger 0 (thumb) .. 4 (little) and joint 0 (proximal) .. 2 (distal) of a finger bone.
void FingerOf(B bone, int& finger, int& joint) {
  int first = IsLeftFinger(bone) ? Index(B::LeftThumbProximal) : Index(B::RightThumbProximal);
  // The bone must be a finger, which callers check with IsFinger first. A bone 7 places after its
  // hand's proximal thumb joint gives finger 2, joint 1.
  int k = Index(bone) - first;
  finger = k / 3;
  joint = k % 3;
}

/// Mirrors a left-side offset onto the right.
Vector3 Side(bool left, Vector3 v) {
  // The offsets passed in are written for the left side, where outward is -x, so only x changes
  // sign.
  if (!left) v.x = -v.x;
  return v;
}

}  // namespace

bool HumanoidSkeleton::IsFinger(HumanBodyBones bone) {
  return Index(bone) >= Index(B::LeftThumbProximal) && Index(bone) < Index(B::LastBone);
}

// LastBone doubles as the answer "no parent", which Build reads as "hang it under the root".
HumanBodyBones HumanoidSkeleton::Parent(HumanBodyBones bone) {
  switch (bone) {
    case B::Hips: return B::LastBone;
    case B::LeftUpperLeg: case B::RightUpperLeg: case B::Spine: return B::Hips;
    case B::LeftLowerLeg: return B::LeftUpperLeg;
    case B::RightLowerLeg: return B::RightUpperLeg;
    case B::LeftFoot: return B::LeftLowerLeg;
    case B::RightFoot: return B::RightLowerLeg;
    case B::LeftToes: return B::LeftFoot;
    case B::RightToes: return B::RightFoot;
    case B::Chest: return B::Spine;
    case B::Neck: case B::LeftShoulder: case B::RightShoulder: return B::Chest;
    case B::Head: return B::Neck;
    case B::LeftUpperArm: return B::LeftShoulder;
    case B::RightUpperArm: return B::RightShoulder;
    case B::LeftLowerArm: return B::LeftUpperArm;
    case B::RightLowerArm: return B::RightUpperArm;
    case B::LeftHand: return B::LeftLowerArm;
    case B::RightHand: return B::RightLowerArm;
    default: break;
  }
  if (!IsFinger(bone)) return B::LastBone;
  int finger = 0, joint = 0;
  FingerOf(bone, finger, joint);
  if (joint == 0) return IsLeftFinger(bone) ? B::LeftHand : B::RightHand;
  // The middle and distal joints directly follow their parent joint in the enum, so the parent is
  // one value back.
  return static_cast<B>(Index(bone) - 1);
}

Vector3 HumanoidSkeleton::RestOffset(HumanBodyBones bone) {
  switch (bone) {
    // The hips coincide with the root, so the root stands at hip height: the ankles lie 0.06 +
    // 0.43 + 0.42 = 0.91 m below it at the reference height.
    case B::Hips: return {0, 0, 0};
    case B::Spine: return {0, 0.10f, -0.01f};
    case B::Chest: return {0, 0.17f, 0};
    case B::Neck: return {0, 0.25f, 0.01f};
    case B::Head: return {0, 0.09f, 0.01f};
    case B::LeftShoulder: case B::RightShoulder:
      return Side(bone == B::LeftShoulder, {-0.035f, 0.21f, 0});
    case B::LeftUpperArm: case B::RightUpperArm:
      return Side(bone == B::LeftUpperArm, {-0.145f, -0.01f, 0});
    case B::LeftLowerArm: case B::RightLowerArm: return {0, -0.28f, 0};
    case B::LeftHand: case B::RightHand: return {0, -0.255f, 0};
    case B::LeftUpperLeg: case B::RightUpperLeg:
      return Side(bone == B::LeftUpperLeg, {-0.09f, -0.06f, 0});
    case B::LeftLowerLeg: case B::RightLowerLeg: return {0, -0.43f, 0};
    case B::LeftFoot: case B::RightFoot: return {0, -0.42f, 0};
    case B::LeftToes: case B::RightToes: return {0, -0.065f, 0.13f};
    default: break;
  }
  if (!IsFinger(bone)) return {};
  int finger = 0, joint = 0;
  FingerOf(bone, finger, joint);
  bool left = IsLeftFinger(bone);
  // The palm faces the body (+x for the left hand); the thumb sits in front.
  if (finger == 0) {
    static const Vector3 kThumb[3] = {{0.012f, -0.025f, 0.022f}, {0.004f, -0.025f, 0.018f},
                                      {0.002f, -0.022f, 0.014f}};
    return Side(left, kThumb[joint]);
  }
  static const float kSpread[5] = {0, 0.026f, 0.008f, -0.01f, -0.027f};
  static const float kLength[5][3] = {{0, 0, 0},
                                      {0.045f, 0.026f, 0.021f},
                                      {0.048f, 0.03f, 0.022f},
                                      {0.045f, 0.028f, 0.021f},
                                      {0.036f, 0.022f, 0.018f}};
  // The four fingers start in a row across the hand, spread along z from finger 1 in front (0.026)
  // to finger 4 at the back (-0.027).
  if (joint == 0) return Side(left, {0.004f, -0.085f, kSpread[finger]});
  // A joint sits at the far end of the joint before it, hence joint - 1: joint 1 of finger 1 hangs
  // 0.045 m below joint 0.
  return {0, -kLength[finger][joint - 1], 0};
}

// The outputs are assigned only inside a case, so a new goal needs a case of its own or the
// caller's old values stay.
void HumanoidSkeleton::Limb(AvatarIKGoal goal, HumanBodyBones& upper, HumanBodyBones& middle,
                            HumanBodyBones& end) {
  switch (goal) {
    case AvatarIKGoal::LeftFoot:
      upper = B::LeftUpperLeg, middle = B::LeftLowerLeg, end = B::LeftFoot;
      return;
    case AvatarIKGoal::RightFoot:
      upper = B::RightUpperLeg, middle = B::RightLowerLeg, end = B::RightFoot;
      return;
    case AvatarIKGoal::LeftHand:
      upper = B::LeftUpperArm, middle = B::LeftLowerArm, end = B::LeftHand;
      return;
    case AvatarIKGoal::RightHand:
      upper = B::RightUpperArm, middle = B::RightLowerArm, end = B::RightHand;
      return;
  }
}

Quaternion HumanoidSkeleton::FingerCurl(HumanBodyBones bone, float curl) {
  if (!IsFinger(bone)) return Quaternion::identity();
  int finger = 0, joint = 0;
  FingerOf(bone, finger, joint);
  bool left = IsLeftFinger(bone);
  Vector3 palm = left ? Vector3::right() : Vector3::left();
  // Fingers close towards the palm; the thumb closes across it, less far.
  float degrees = finger == 0 ? (joint == 0 ? 25.0f : 30.0f) : (joint == 0 ? 70.0f : 80.0f);
  // Turning about Cross(down, p) swings a hanging finger from down towards p. For the left hand p
  // is +x, which gives the axis +z; the right hand gets the opposite axis and so closes the other
  // way.
  Vector3 axis = finger == 0 ? Vector3::Cross(Vector3::down(), Vector3::back())
                             : Vector3::Cross(Vector3::down(), palm);
  // The turns add up along the finger because each joint is a child of the last: at curl 0.85 a
  // finger bends 59.5, 68 and 68 degrees. Curl outside 0..1 is clamped.
  return Quaternion::AngleAxis(degrees * Mathf::Clamp01(curl), axis.normalized());
}

// Existing children are not looked for, so a second call on the same root adds a second set of
// bones. Only offsets are scaled: at 2.1 m the factor is 1.2 and the 0.43 m thigh becomes 0.516 m.
void HumanoidSkeleton::Build(Transform& root, float height, std::vector<Transform*>& bones) {
  const float scale = height / kReferenceHeight;
  bones.assign(static_cast<size_t>(B::LastBone), nullptr);
  Scene* scene = root.gameObject()->scene();
  for (int i = 0; i < Index(B::LastBone); ++i) {
    auto bone = static_cast<B>(i);
    B parent = Parent(bone);
    // Relies on each parent having a lower enum value than its children; otherwise this entry
    // would still be null.
    Transform* under = parent == B::LastBone ? &root : bones[static_cast<size_t>(parent)];
    SceneObject* o = SceneObject::CreateIn(*scene, HumanBoneName(bone), under, true);
    o->SetLayer(root.gameObject()->layer());
    o->transform()->SetLocalPosition(RestOffset(bone) * scale);
    bones[static_cast<size_t>(i)] = o->transform();
  }
}

void HumanoidSkeleton::BuildFingers(Transform& hand, bool left, float height, float curl) {
  const float scale = height / kReferenceHeight;
  Scene* scene = hand.gameObject()->scene();
  int first = left ? Index(B::LeftThumbProximal) : Index(B::RightThumbProximal);
  Transform* parent = &hand;
  for (int k = 0; k < kFingerBones; ++k) {
    auto bone = static_cast<B>(first + k);
    // Every third joint starts a new finger at the hand; the two after it chain onto the joint
    // just made.
    if (k % 3 == 0) parent = &hand;
    SceneObject* o = SceneObject::CreateIn(*scene, HumanBoneName(bone), parent, true);
    o->SetLayer(hand.gameObject()->layer());
    o->transform()->SetLocalPosition(RestOffset(bone) * scale);
    o->transform()->SetLocalRotation(FingerCurl(bone, curl));
    parent = o->transform();
  }
}

}  // namespace apex
