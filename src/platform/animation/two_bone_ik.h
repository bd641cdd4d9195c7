// Inverse kinematics of a two-bone limb (thigh and shin, upper arm and forearm): turns the two
// bones so the limb's end reaches a target, bending the middle joint towards a hint.
#pragma once

#include "platform/core/transform.h"

namespace apex {

class TwoBoneIK {
 public:
  /// Turns `upper` and `lower` (world rotations; positions follow the hierarchy) so that `end`
  /// lies at `target`, or as close as the limb's length allows along the line towards it. The
  /// middle joint bends in the plane of the root, the target and `hint` (a world point the joint
  /// points at). `weight` 0..1 blends from the current pose to the solved one. The bones must be
  /// a chain: `lower` below `upper`, `end` below `lower`.
  static void Solve(Transform& upper, Transform& lower, const Transform& end,
                    const Vector3& target, const Vector3& hint, float weight);

  /// The middle joint's solved world position for a root at `root`, bone lengths `upperLength`
  /// and `lowerLength`, the target and the hint; the end then lies at the returned `reach`
  /// (the target, or the nearest point the limb reaches).
  static Vector3 MiddleJoint(const Vector3& root, float upperLength, float lowerLength,
                             const Vector3& target, const Vector3& hint, Vector3& reach);
};

}  // namespace apex
