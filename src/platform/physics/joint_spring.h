// Spring settings of a wheel's suspension.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

struct JointSpring {
  float spring = 35000;  ///< stiffness k, N/m, >= 0
  float damper = 4500;   ///< damping c, N*s/m, >= 0
  float targetPosition =
      0.5f;  ///< rest point of the travel: 0 fully extended .. 1 fully compressed

  static void Reflect(RecordBuilder<JointSpring>& r) {
    r.Field("spring", &JointSpring::spring)
        .Field("damper", &JointSpring::damper)
        .Field("targetPosition", &JointSpring::targetPosition);
  }
};

}  // namespace apex
