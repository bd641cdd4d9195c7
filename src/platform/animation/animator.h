// Poses a humanoid rig once per frame: the rest pose with a pose's bone rotations on top, then
// an inverse-kinematics pass (body position, head look-at, two-bone limbs with hints) whose
// goals the AnimatorIKHandler components on the same object set.
#pragma once

#include <vector>

#include "platform/animation/human_body_bones.h"
#include "platform/core/component.h"
#include "platform/core/quaternion.h"

namespace apex {

/// One bone's rotation in a pose: local Euler degrees on top of the bone's rest rotation.
struct BonePose {
  HumanBodyBones bone = HumanBodyBones::Hips;
  Vector3 rotation;

  static void Reflect(RecordBuilder<BonePose>& r) {
    r.Field("bone", &BonePose::bone).Field("rotation", &BonePose::rotation);
  }
};

/// AlwaysAnimate poses every frame; CullCompletely only while frames are drawn (headless runs
/// skip the work, which nothing there would show).
enum class AnimatorCullingMode { AlwaysAnimate, CullCompletely };

/// Sits on the rig's root object; the bones are its descendants named after HumanBodyBones
/// (HumanoidBody builds them). Positions and rotations are world space unless named local.
class Animator : public Component {
  APEX_COMPONENT(Animator)

 public:
  /// Bone rotations of the pose; bones not listed keep their rest rotation.
  std::vector<BonePose> pose;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
  /// Largest turn of the head towards its look-at target, degrees.
  float lookAtLimit = 80;

  Animator() = default;
  /// The copy keeps the rest pose but finds its bones again by name (in its own hierarchy).
  Animator(const Animator& other);

  static void Reflect(TypeBuilder<Animator>& t);

  /// Looks the bones up again by name and takes their present local poses as the rest pose
  /// (done on the first pass; call again after adding or replacing bones).
  void Rebind();
  /// Every main bone (not the fingers) is present.
  bool isHuman() const;
  /// The bone's transform, or null when the rig has no such bone.
  Transform* GetBoneTransform(HumanBodyBones bone) const;

  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
  /// The goal's frame: fingers (toes) along its +z, palm (sole) facing its -y.
  void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  /// A point the knee or elbow bends towards; with weight 0 the rig's own bend is used (knees
  /// forward, elbows out and down).
  void SetIKHintPosition(AvatarIKHint hint, const Vector3& position);
  void SetIKHintPositionWeight(AvatarIKHint hint, float weight);
  /// Head look-at: `weight` 0..1 overall; `bodyWeight` and `headWeight` share the turn between
  /// the spine and the neck and head; `clampWeight` 0..1 narrows the turn from lookAtLimit.
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1,
                       float eyesWeight = 0, float clampWeight = 0.5f);
  void SetLookAtPosition(const Vector3& position);
  float lookAtWeight() const { return _lookWeight; }
  /// The hips' world position; set during OnAnimatorIK to move the whole body.
  Vector3 bodyPosition() const;
  void SetBodyPosition(const Vector3& position);

  /// One pass now: pose, IK handlers, body, look-at, limbs. LateUpdate runs it once a frame.
  void Evaluate();
  void LateUpdate() override;

 private:
  struct Goal {
    Vector3 position;
    Quaternion rotation;
    float positionWeight = 0, rotationWeight = 0;
  };
  struct Hint {
    Vector3 position;
    float weight = 0;
  };
  /// Finds the bones by name; takes their local poses as the rest pose when `takeRest`.
  void Bind(bool takeRest);
  void ApplyPose();
  void ApplyLookAt();
  void SolveLimb(AvatarIKGoal goal);

  std::vector<Ref<Transform>> _bones;
  std::vector<Vector3> _restPositions;
  std::vector<Quaternion> _restRotations;
  std::vector<Quaternion> _poseRotations;
  bool _bound = false;    ///< the rest pose is known
  bool _located = false;  ///< `_bones` point at this hierarchy's bones
  Goal _goals[4];
  Hint _hints[4];
  Vector3 _lookPosition;
  float _lookWeight = 0, _lookBody = 0, _lookHead = 1, _lookClamp = 0.5f;
  bool _bodyMoved = false;
  Vector3 _bodyPosition;
  int64_t _lastFrame = -1;
};

}  // namespace apex

APEX_ENUM(apex::AnimatorCullingMode, "AlwaysAnimate", "CullCompletely");
