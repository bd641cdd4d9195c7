// The piecewise cubic tyre curve: a rising cubic to the extremum, a smooth step to the asymptote.
#include "platform/physics/wheel_friction_curve.h"

#include <cmath>

namespace apex {

float WheelFrictionCurve::Evaluate(float slip) const {
  if (std::isnan(slip)) return 0;
  float x = std::fabs(slip);
  float f;
  if (x < extremumSlip) {
    // Only reached with extremumSlip > 0, so the division is safe.
    float a = x / extremumSlip;
    f = extremumValue * (-a * a * a + a * a + a);
  } else if (x < asymptoteSlip) {
    // Only reached with asymptoteSlip > extremumSlip.
    float a = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
    f = extremumValue + (asymptoteValue - extremumValue) * (3 * a * a - 2 * a * a * a);
  } else {
    f = asymptoteValue;
  }
  f *= stiffness;
  return slip < 0 ? -f : f;
}

}  // namespace apex
