// The visible part of an image for each fill method.
#include "platform/ui/ui_image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

void Box(float x0, float y0, float x1, float y1, std::vector<Vector2>& out) {
  out.push_back({x0, y0});
  out.push_back({x1, y0});
  out.push_back({x1, y1});
  out.push_back({x0, y1});
}

// Where a ray from the centre at `angle` (radians, counter-clockwise from +x) leaves the rect.
Vector2 Edge(const Vector2& c, float hw, float hh, float angle) {
  float dx = std::cos(angle), dy = std::sin(angle);
  float tx = std::fabs(dx) > 1e-7f ? hw / std::fabs(dx) : Mathf::Infinity;
  float ty = std::fabs(dy) > 1e-7f ? hh / std::fabs(dy) : Mathf::Infinity;
  float t = std::min(tx, ty);
  return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

void UIImage::FillPolygon(const Rect& r, std::vector<Vector2>& out) const {
  out.clear();
  if (r.width <= 0 || r.height <= 0) return;
  float fill = type == UIImageType::Filled ? Mathf::Clamp01(fillAmount) : 1.0f;
  if (!(fill > 0)) return;  // also catches NaN
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  if (fill >= 1) {
    Box(x0, y0, x1, y1, out);
    return;
  }
  switch (fillMethod) {
    case UIFillMethod::Horizontal:
      if (fillOrigin == 1)
        Box(x1 - r.width * fill, y0, x1, y1, out);
      else
        Box(x0, y0, x0 + r.width * fill, y1, out);
      return;
    case UIFillMethod::Vertical:
      if (fillOrigin == 1)
        Box(x0, y1 - r.height * fill, x1, y1, out);
      else
        Box(x0, y0, x1, y0 + r.height * fill, out);
      return;
    case UIFillMethod::Radial360: {
      const float kHalfPi = Mathf::PI * 0.5f;
      static const float kStart[4] = {-kHalfPi, 0, kHalfPi, Mathf::PI};
      float start = kStart[std::clamp(fillOrigin, 0, 3)];
      float sweep = fill * 2 * Mathf::PI * (fillClockwise ? -1.0f : 1.0f);
      Vector2 c = r.center();
      float hw = r.width * 0.5f, hh = r.height * 0.5f;
      out.push_back(c);
      out.push_back(Edge(c, hw, hh, start));
      // Corners crossed by the sweep, in sweep order, keep the outline exact.
      float cornerAngles[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw),
                               std::atan2(-hh, hw)};
      float offsets[4];
      int count = 0;
      for (float a : cornerAngles) {
        float along = fillClockwise ? start - a : a - start;  // how far along the sweep
        along = Mathf::Repeat(along, 2 * Mathf::PI);
        if (along > 0 && along < std::fabs(sweep)) offsets[count++] = along;
      }
      // At most four values: an insertion sort (std::sort here trips a false GCC 12 bounds
      // warning at -O3).
      for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && offsets[j] < offsets[j - 1]; --j)
          std::swap(offsets[j], offsets[j - 1]);
      for (int i = 0; i < count; ++i)
        out.push_back(Edge(c, hw, hh, start + (fillClockwise ? -offsets[i] : offsets[i])));
      out.push_back(Edge(c, hw, hh, start + sweep));
      return;
    }
  }
}

}  // namespace apex
