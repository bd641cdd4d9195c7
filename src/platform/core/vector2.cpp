// Interpolation for two-component vectors.
#include "platform/core/vector2.h"

#include "platform/core/mathf.h"

namespace apex {

Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace apex
