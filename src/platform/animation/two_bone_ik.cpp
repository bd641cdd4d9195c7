// Two-bone inverse kinematics by the law of cosines in the plane of root, target and hint.
#include "platform/animation/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

/// Keeps the limb a hair short of straight, where the bend direction would be lost.
constexpr float kStraightShare = 0.9999f;

}  // namespace

Vector3 TwoBoneIK::MiddleJoint(const Vector3& root, float upperLength, float lowerLength,
                               const Vector3& target, const Vector3& hint, Vector3& reach) {
  Vector3 toTarget = target - root;
  float distance = toTarget.magnitude();
  Vector3 axis = distance > 1e-6f ? toTarget / distance : Vector3::down();
  float longest = (upperLength + lowerLength) * kStraightShare;
  float shortest = std::fabs(upperLength - lowerLength) + 1e-4f;
  float d = std::clamp(distance, shortest, std::max(longest, shortest));
  reach = root + axis * d;
  // The bend direction: the hint's offset across the root-target line.
  Vector3 bend = Vector3::ProjectOnPlane(hint - root, axis);
  if (bend.sqrMagnitude() < 1e-10f) {
    bend = Vector3::ProjectOnPlane(Vector3::forward(), axis);
    if (bend.sqrMagnitude() < 1e-10f) bend = Vector3::ProjectOnPlane(Vector3::up(), axis);
  }
  bend.Normalize();
  float cosA = (upperLength * upperLength + d * d - lowerLength * lowerLength) /
               (2 * upperLength * d);
  cosA = Mathf::Clamp(cosA, -1.0f, 1.0f);
  float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  return root + axis * (upperLength * cosA) + bend * (upperLength * sinA);
}

void TwoBoneIK::Solve(Transform& upper, Transform& lower, const Transform& end,
                      const Vector3& target, const Vector3& hint, float weight) {
  weight = Mathf::Clamp01(weight);
  if (weight <= 0) return;
  Vector3 a = upper.position(), b = lower.position(), c = end.position();
  float upperLength = Vector3::Distance(a, b), lowerLength = Vector3::Distance(b, c);
  if (upperLength < 1e-5f || lowerLength < 1e-5f) return;
  Vector3 goal = Vector3::LerpUnclamped(c, target, weight);
  Vector3 reach;
  Vector3 middle = MiddleJoint(a, upperLength, lowerLength, goal, hint, reach);
  // The upper bone swings its child joint onto the solved middle; the lower bone then swings
  // the end onto the reach point. Each swing is the shortest turn, so twist is kept.
  upper.SetRotation(Quaternion::FromToRotation(b - a, middle - a) * upper.rotation());
  Vector3 b2 = lower.position(), c2 = end.position();
  lower.SetRotation(Quaternion::FromToRotation(c2 - b2, reach - b2) * lower.rotation());
}

}  // namespace apex
