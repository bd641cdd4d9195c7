// Implemented by components that set an Animator's inverse-kinematics goals (a rider's hands
// and feet on the vehicle): the animator calls them once per pass, after the pose.
#pragma once

namespace apex {

class AnimatorIKHandler {
 public:
  virtual ~AnimatorIKHandler() = default;
  /// Called once per animation pass of an Animator on the same object, after the pose has been
  /// applied and every goal weight reset to 0. Set goals, weights and the body position here.
  virtual void OnAnimatorIK(int layerIndex) = 0;
};

}  // namespace apex
