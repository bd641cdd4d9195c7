// What a physics wheel touches: contact point, frame, tyre load and slips of the last step.
#pragma once

#include "platform/core/vector3.h"

namespace apex {

class Collider;

struct WheelHit {
  Vector3 point;                 ///< contact point on the ground, world
  Vector3 normal;                ///< ground normal at the contact; zero while airborne
  Vector3 forwardDir;            ///< rolling direction of the steered wheel on the ground plane
  Vector3 sidewaysDir;           ///< right of forwardDir on the ground plane
  float force = 0;               ///< tyre load, N
  float forwardSlip = 0;         ///< longitudinal slip: > 0 spinning, < 0 braking (-1 locked)
  float sidewaysSlip = 0;        ///< slip angle, radians, > 0 sliding to the right
  Collider* collider = nullptr;  ///< the ground collider; valid for the current frame only
};

}  // namespace apex
