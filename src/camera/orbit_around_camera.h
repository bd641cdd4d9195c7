// Circles slowly round the player's vehicle at a fixed distance and height, looking at it (the
// results and showroom views).
#pragma once

#include "platform/core/component.h"

namespace apex {

class OrbitAroundCamera : public Component {
  APEX_COMPONENT(OrbitAroundCamera)

 public:
  Ref<Transform> target;  ///< the orbited vehicle; the object tagged "Player" when empty
  float distance = 7;     ///< horizontal distance from the target, metres
  float height = 1;       ///< above the target's origin, metres
  float rotateSpeed = 5;  ///< degrees per real second

  static void Reflect(TypeBuilder<OrbitAroundCamera>& t);

  void Update() override;
  void LateUpdate() override;

  /// The current orbit angle, degrees.
  float angle() const { return x; }

 private:
  float x = 0;
};

}  // namespace apex
