// Tyre friction curve of a physics wheel: friction coefficient as a function of slip.
#pragma once

#include "platform/core/reflection.h"

namespace apex {

/// Rises smoothly from 0 to the extremum, eases down to the asymptote, then stays flat.
/// Slips are unitless for the forward curve and radians for the sideways curve.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;   ///< slip of the peak, > 0
  float extremumValue = 1;     ///< coefficient at the peak
  float asymptoteSlip = 0.8f;  ///< slip from which the coefficient stays at asymptoteValue
  float asymptoteValue = 0.5f;
  float stiffness = 1;  ///< multiplies the result; 0 switches friction off

  /// Coefficient for `slip`, signed like the slip and scaled by `stiffness`; 0 for NaN.
  float Evaluate(float slip) const;

  static void Reflect(RecordBuilder<WheelFrictionCurve>& r) {
    r.Field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .Field("extremumValue", &WheelFrictionCurve::extremumValue)
        .Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .Field("stiffness", &WheelFrictionCurve::stiffness);
  }
};

}  // namespace apex
