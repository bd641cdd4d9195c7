// An image widget: a colour and optional texture filling its rect, wholly or in part (bars,
// radial gauges) by a fill amount.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/vector2.h"
#include "platform/render/rect.h"
#include "platform/render/texture2d.h"
#include "platform/ui/ui_graphic.h"

namespace apex {

enum class UIImageType { Simple, Filled };
enum class UIFillMethod { Horizontal, Vertical, Radial360 };

class UIImage : public UIGraphic {
  APEX_COMPONENT(UIImage)

 public:
  std::shared_ptr<Texture2D> sprite;  ///< null draws the plain colour
  UIImageType type = UIImageType::Simple;
  UIFillMethod fillMethod = UIFillMethod::Horizontal;
  /// Visible part of a Filled image, 0..1 (values outside are drawn clamped).
  float fillAmount = 1;
  /// Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  /// Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;  ///< Radial360 only

  /// The visible outline inside `r` as a convex polygon (a fan around its first point for
  /// radial fills, whose first point is the centre); empty when nothing shows.
  void FillPolygon(const Rect& r, std::vector<Vector2>& out) const;

  static void Reflect(TypeBuilder<UIImage>& t) {
    t.Base<UIGraphic>();
    t.Field("sprite", &UIImage::sprite)
        .Field("type", &UIImage::type)
        .Field("fillMethod", &UIImage::fillMethod)
        .Field("fillAmount", &UIImage::fillAmount)
        .Field("fillOrigin", &UIImage::fillOrigin)
        .Field("fillClockwise", &UIImage::fillClockwise);
  }
};

}  // namespace apex

APEX_ENUM(apex::UIImageType, "Simple", "Filled");
APEX_ENUM(apex::UIFillMethod, "Horizontal", "Vertical", "Radial360");
