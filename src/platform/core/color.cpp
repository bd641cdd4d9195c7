// Channel-wise colour interpolation.
#include "platform/core/color.h"

#include "platform/core/mathf.h"

namespace apex {

// Blends two colours, alpha included; t is clamped first, so t = -1 gives a.
Color Color::Lerp(const Color& a, const Color& b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace apex
