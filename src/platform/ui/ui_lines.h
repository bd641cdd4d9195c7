// A line widget: a line through points laid out in its rect, in one colour or a colour per
// point, drawn like the other UI graphics (charts, outlines).
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector2.h"
#include "platform/ui/ui_graphic.h"

namespace apex {

class UILines : public UIGraphic {
  APEX_COMPONENT(UILines)

 public:
  UILines() { raycastTarget = false; }

  /// Canvas units from the rect's lower left corner (x right, y up).
  std::vector<Vector2> points;
  /// One colour per point: the stretch from point i to i + 1 takes colors[i], tinted by
  /// `color`; empty draws the whole line in `color`.
  std::vector<Color> colors;
  float width = 2;  ///< canvas units

  static void Reflect(TypeBuilder<UILines>& t) {
    t.Base<UIGraphic>();
    t.Field("points", &UILines::points).Field("colors", &UILines::colors).Field("width", &UILines::width);
  }
};

}  // namespace apex
