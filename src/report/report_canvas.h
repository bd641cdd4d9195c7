// The drawing surface a race report and a sweep summary are painted on: filled rectangles,
// lines and text in pixels from the top left corner (y down). The picture files draw it with
// Cairo, the results panel with the UI's widgets.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector2.h"

namespace apex {

class ReportCanvas {
 public:
  enum class Align { Left, Center, Right };

  virtual ~ReportCanvas() = default;

  virtual void FillRect(float x, float y, float width, float height, const Color& color) = 0;
  /// A line through `points`, `width` pixels wide.
  virtual void Line(const std::vector<Vector2>& points, const Color& color, float width) = 0;
  /// A line through `points` whose stretch from point i to i + 1 has `colors[i]`; `colors`
  /// holds one colour per point.
  virtual void ColouredLine(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                            float width) = 0;
  /// Text whose line box (`size` pixels high) has its top at `y`; `x` is its left edge, centre
  /// or right edge by `align`.
  virtual void Text(std::string_view text, float x, float y, float size, Align align,
                    const Color& color, bool bold = false) = 0;
  /// Width in pixels of `text` at `size`.
  virtual float TextWidth(std::string_view text, float size, bool bold = false) = 0;
};

}  // namespace apex
