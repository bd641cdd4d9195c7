// The animation pass: pose, inverse-kinematics goals from the handlers, then the solvers.
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animator_ik_handler.h"
#include "platform/animation/humanoid_skeleton.h"
#include "platform/animation/two_bone_ik.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/graphics.h"

namespace apex {
namespace {

using B = HumanBodyBones;

// LastBone is the end marker of the enum, so its value, 51, is the number of bones and the length
// of each per-bone vector.
constexpr size_t kBoneCount = static_cast<size_t>(B::LastBone);

/// The hand bone's rotation for a goal frame of identity: the rest hand hangs with its fingers
/// along -y and its palm towards the body; the goal frame has fingers along +z, palm down.
Quaternion HandOffset(bool left) {
  // For the left hand the bone's +y turns to back, so the fingers along -y point to +z, and its
  // +x, the palm side, turns to down. The right hand mirrors this.
  return Quaternion::LookRotation(left ? Vector3::right() : Vector3::left(), Vector3::back());
}

bool IsLeft(AvatarIKGoal goal) {
  return goal == AvatarIKGoal::LeftFoot || goal == AvatarIKGoal::LeftHand;
}
bool IsHand(AvatarIKGoal goal) {
  return goal == AvatarIKGoal::LeftHand || goal == AvatarIKGoal::RightHand;
}

AvatarIKHint HintOf(AvatarIKGoal goal) {
  switch (goal) {
    case AvatarIKGoal::LeftFoot: return AvatarIKHint::LeftKnee;
    case AvatarIKGoal::RightFoot: return AvatarIKHint::RightKnee;
    case AvatarIKGoal::LeftHand: return AvatarIKHint::LeftElbow;
    case AvatarIKGoal::RightHand: return AvatarIKHint::RightElbow;
  }
  return AvatarIKHint::LeftKnee;
}

}  // namespace

// _bones and _located keep their defaults, so the first lookup binds by name in the copy's own
// hierarchy. Because _bound is copied, that bind keeps the rest pose instead of taking the posed
// rotations the copied bones may hold. Goals, hints and the frame stamp start afresh.
Animator::Animator(const Animator& other)
    : Component(other),
      pose(other.pose),
      cullingMode(other.cullingMode),
      lookAtLimit(other.lookAtLimit),
      _restPositions(other._restPositions),
      _restRotations(other._restRotations),
      _poseRotations(other._poseRotations),
      _bound(other._bound) {}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  // After every Update (the IK handlers' own frame work) and before the rest of LateUpdate,
  // which may read the posed bones (finger copies, cameras).
  t.Order(ExecutionOrder::kDefault - 20);
  t.Field("pose", &Animator::pose)
      .Field("cullingMode", &Animator::cullingMode)
      .Field("lookAtLimit", &Animator::lookAtLimit);
}

void Animator::Bind(bool takeRest) {
  _bones.assign(kBoneCount, Ref<Transform>());
  // The first object of each bone name, depth first below this one.
  transform()->Walk(false, [this](Transform& t) {
    B bone = HumanBoneFromName(t.gameObject()->name);
    if (bone == B::LastBone) return;
    Ref<Transform>& slot = _bones[static_cast<size_t>(bone)];
    // A later object with the same name does not replace the first.
    if (!slot) slot = &t;
  });
  _located = true;
  // A rest pose is kept only if it covers every bone; otherwise it is taken even when the caller
  // did not ask.
  if (!takeRest && _restRotations.size() == kBoneCount) return;
  _restPositions.assign(kBoneCount, Vector3::zero());
  _restRotations.assign(kBoneCount, Quaternion::identity());
  for (size_t i = 0; i < kBoneCount; ++i)
    if (Transform* b = _bones[i].get()) {
      _restPositions[i] = b->localPosition();
      _restRotations[i] = b->localRotation();
    }
  _bound = true;
}

// Call it with the bones at rest: after a pass it would take the posed rotations as the new rest,
// and the next pass would add the pose on top of them again.
void Animator::Rebind() { Bind(true); }

bool Animator::isHuman() const {
  // The finger joints start at LeftThumbProximal, so this tests the 21 bones with values 0 to 20.
  for (size_t i = 0; i < static_cast<size_t>(B::LeftThumbProximal); ++i)
    if (!GetBoneTransform(static_cast<B>(i))) return false;
  return true;
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  // Binds on first use, so callers need not wait for a pass; the rest pose is taken only if none
  // is known yet.
  if (!_located) const_cast<Animator*>(this)->Bind(!_bound);
  auto i = static_cast<size_t>(bone);
  // LastBone is past the end and a negative value wraps to a huge index, so both give null.
  return i < _bones.size() ? _bones[i].get() : nullptr;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  _goals[static_cast<int>(goal)].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  _goals[static_cast<int>(goal)].rotationWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) {
  _goals[static_cast<int>(goal)].position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
  _goals[static_cast<int>(goal)].rotation = rotation;
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
  return _goals[static_cast<int>(goal)].positionWeight;
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
  return _goals[static_cast<int>(goal)].rotationWeight;
}
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const {
  return _goals[static_cast<int>(goal)].position;
}
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const {
  return _goals[static_cast<int>(goal)].rotation;
}
void Animator::SetIKHintPosition(AvatarIKHint hint, const Vector3& position) {
  _hints[static_cast<int>(hint)].position = position;
}
void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
  _hints[static_cast<int>(hint)].weight = Mathf::Clamp01(weight);
}

// eyesWeight has no effect, as the rig has no eye bones.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight,
                               float /*eyesWeight*/, float clampWeight) {
  _lookWeight = Mathf::Clamp01(weight);
  _lookBody = Mathf::Clamp01(bodyWeight);
  _lookHead = Mathf::Clamp01(headWeight);
  _lookClamp = Mathf::Clamp01(clampWeight);
}

void Animator::SetLookAtPosition(const Vector3& position) { _lookPosition = position; }

Vector3 Animator::bodyPosition() const {
  Transform* hips = GetBoneTransform(B::Hips);
  return hips ? hips->position() : transform()->position();
}

// Only records the position: Evaluate clears _bodyMoved before the handlers run and moves the hips
// after them, so a call made outside OnAnimatorIK is dropped by the next pass.
void Animator::SetBodyPosition(const Vector3& position) {
  _bodyPosition = position;
  _bodyMoved = true;
}

void Animator::LateUpdate() {
  if (cullingMode == AnimatorCullingMode::CullCompletely && !Graphics::active) return;
  // Limits LateUpdate to one pass per frame; a direct call of Evaluate does not set the stamp and
  // so is not counted.
  if (_lastFrame == Time::frameCount) return;
  _lastFrame = Time::frameCount;
  Evaluate();
}

void Animator::ApplyPose() {
  if (_poseRotations.size() != kBoneCount) _poseRotations.assign(kBoneCount, Quaternion::identity());
  // Cleared on each pass, so a bone taken out of the pose returns to rest. If a bone is listed
  // twice, the last entry wins.
  std::fill(_poseRotations.begin(), _poseRotations.end(), Quaternion::identity());
  for (const BonePose& p : pose) {
    auto i = static_cast<size_t>(p.bone);
    if (i < kBoneCount) _poseRotations[i] = Quaternion::Euler(p.rotation);
  }
  for (size_t i = 0; i < kBoneCount; ++i)
    if (Transform* b = _bones[i].get()) {
      // Positions are restored too, because a handler may have moved the hips in the pass before.
      b->SetLocalPosition(_restPositions[i]);
      // With the pose on the right, its rotation is applied in the bone's own rest frame.
      b->SetLocalRotation(_restRotations[i] * _poseRotations[i]);
    }
}

// Each step builds on the one before: the handlers see the posed bones, the body move and look-at
// shift the places the limbs hang from, and the limbs are solved last so that nothing afterwards
// pulls hands or feet off their goals.
void Animator::Evaluate() {
  if (!_located) Bind(!_bound);
  // Without hips there is no rig to pose, and the handlers are not called either.
  if (!GetBoneTransform(B::Hips)) return;
  ApplyPose();
  // Goals hold for one pass: a handler that stops setting them releases the limb.
  for (Goal& g : _goals) g.positionWeight = g.rotationWeight = 0;
  for (Hint& h : _hints) h.weight = 0;
  _lookWeight = 0;
  _bodyMoved = false;
  for (Component* c : gameObject()->components())
    if (auto* handler = dynamic_cast<AnimatorIKHandler*>(c); handler && c->isActiveAndEnabled())
      handler->OnAnimatorIK(0);
  if (_bodyMoved) GetBoneTransform(B::Hips)->SetPosition(_bodyPosition);
  ApplyLookAt();
  for (AvatarIKGoal goal : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot,
                            AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand})
    SolveLimb(goal);
}

void Animator::ApplyLookAt() {
  Transform* head = GetBoneTransform(B::Head);
  if (!head || _lookWeight <= 0) return;
  // Full clamping halves the limit: with lookAtLimit 80, a clamp of 0.5 gives 60 degrees and a
  // clamp of 1 gives 40.
  const float limit = lookAtLimit * (1 - _lookClamp * 0.5f);
  // The spine and chest take the body's share, the neck and head the head's; each turns its
  // part of what is left towards the target.
  struct Share {
    B bone;
    float weight;
  };
  // The head comes last with its full weight, so it closes what the others leave. With weights 1
  // overall, 0 body and 1 head, a target 50 degrees off turns the neck by 20 and the head by about
  // the remaining 30.
  const Share shares[] = {{B::Spine, _lookBody * 0.3f},
                          {B::Chest, _lookBody * 0.4f},
                          {B::Neck, _lookHead * 0.4f},
                          {B::Head, _lookHead}};
  for (const Share& s : shares) {
    Transform* bone = GetBoneTransform(s.bone);
    if (!bone || s.weight <= 0) continue;
    // Measured anew for each bone, since the turn before has moved and turned the head.
    Vector3 to = _lookPosition - head->position();
    if (to.sqrMagnitude() < 1e-8f) return;
    Vector3 facing = head->forward();
    float angle = std::min(Vector3::Angle(facing, to), limit);
    Vector3 axis = Vector3::Cross(facing, to);
    // Facing and target lie on one line, so the cross product gives no axis to turn about.
    if (axis.sqrMagnitude() < 1e-12f) continue;
    Quaternion turn = Quaternion::AngleAxis(angle * s.weight * _lookWeight, axis.normalized());
    // The turn goes on the left because its axis is in world space.
    bone->SetRotation(turn * bone->rotation());
  }
}

void Animator::SolveLimb(AvatarIKGoal goal) {
  const Goal& g = _goals[static_cast<int>(goal)];
  if (g.positionWeight <= 0 && g.rotationWeight <= 0) return;
  B upperBone, middleBone, endBone;
  HumanoidSkeleton::Limb(goal, upperBone, middleBone, endBone);
  Transform* upper = GetBoneTransform(upperBone);
  Transform* middle = GetBoneTransform(middleBone);
  Transform* end = GetBoneTransform(endBone);
  if (!upper || !middle || !end) return;
  if (g.positionWeight > 0) {
    // The rig's own bend: knees forward, elbows out, down and a little back.
    const Transform* root = transform();
    // Makes right() times side point outwards on both sides of the body.
    float side = IsLeft(goal) ? -1.0f : 1.0f;
    Vector3 bend = IsHand(goal) ? root->right() * (0.35f * side) - root->up() * 0.25f -
                                      root->forward() * 0.1f
                                : root->forward() * 0.4f + root->right() * (0.08f * side);
    // The bend is added to the middle joint's posed position, so the pole moves with the pose. For
    // the left hand it lies 0.35 to the left, 0.25 down and 0.1 back from the elbow.
    Vector3 pole = middle->position() + bend;
    const Hint& h = _hints[static_cast<int>(HintOf(goal))];
    // A hint weight between 0 and 1 blends from the rig's own pole to the hint.
    if (h.weight > 0) pole = Vector3::Lerp(pole, h.position, h.weight);
    TwoBoneIK::Solve(*upper, *middle, *end, g.position, pole, g.positionWeight);
  }
  if (g.rotationWeight > 0) {
    // Foot goals are used as the bone's rotation directly; hand goals first pass from the goal
    // frame to the hand bone's.
    Quaternion wanted = IsHand(goal) ? g.rotation * HandOffset(IsLeft(goal)) : g.rotation;
    // Set after the position solve, so that turning the limb cannot disturb the end's rotation.
    end->SetRotation(Quaternion::Slerp(end->rotation(), wanted, g.rotationWeight));
  }
}

}  // namespace apex
