// Layout of a UI element inside its parent's rectangle: anchors, pivot, position and size, in
// canvas units (origin bottom left, y up).
#pragma once

#include "platform/core/component.h"
#include "platform/core/vector2.h"
#include "platform/render/rect.h"

namespace apex {

class Canvas;

class UIRect : public Component {
  APEX_COMPONENT(UIRect)

 public:
  /// Corners of the anchor box as fractions of the parent rect (0, 0 bottom left).
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  /// The point of this rect that sits at the anchored position, as a fraction of its size.
  Vector2 pivot{0.5f, 0.5f};
  /// Offset of the pivot from its place in the anchor box, canvas units.
  Vector2 anchoredPosition;
  /// Size added to the anchor box's size; with both anchors equal this is the size itself.
  Vector2 sizeDelta{100, 100};

  /// The rect in canvas units, laid out inside the nearest parent UIRect (or the canvas).
  Rect CanvasRect() const;
  /// The rect in screen pixels (origin bottom left).
  Rect ScreenRect() const;
  /// The pivot in canvas units.
  Vector2 PivotPoint() const;
  /// The canvas this element is drawn on, or null outside any canvas.
  Canvas* canvas() const;

  /// Lays out `self` inside `parent` with the given settings (also used for canvas-less math).
  static Rect Layout(const Rect& parent, const Vector2& anchorMin, const Vector2& anchorMax,
                     const Vector2& pivot, const Vector2& anchoredPosition,
                     const Vector2& sizeDelta);

  static void Reflect(TypeBuilder<UIRect>& t) {
    t.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta);
  }
};

}  // namespace apex
