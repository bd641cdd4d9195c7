// UI layout: each rect is placed inside its parent's, up to the canvas that covers the screen.
#include "platform/ui/ui_rect.h"

#include "platform/ui/canvas.h"

namespace apex {

// In a 1920 x 1080 parent at 0, 0 with the default settings, the anchor box is the single point
// 960, 540, the size is 100 x 100, and the rect starts at 910, 490.
Rect UIRect::Layout(const Rect& parent, const Vector2& aMin, const Vector2& aMax,
                    const Vector2& pivot, const Vector2& anchoredPosition,
                    const Vector2& sizeDelta) {
  float minX = parent.x + aMin.x * parent.width, minY = parent.y + aMin.y * parent.height;
  float maxX = parent.x + aMax.x * parent.width, maxY = parent.y + aMax.y * parent.height;
  // Anchors from 0 to 1 stretch with the parent: a sizeDelta of -20 in a 1920 wide parent leaves
  // 1900.
  float w = (maxX - minX) + sizeDelta.x, h = (maxY - minY) + sizeDelta.y;
  float px = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  float py = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

Canvas* UIRect::canvas() const { return gameObject() ? GetComponentInParent<Canvas>() : nullptr; }

Rect UIRect::CanvasRect() const {
  // The canvas object itself always covers the screen.
  if (Canvas* own = GetComponent<Canvas>()) return own->canvasRect();
  Rect parentRect;
  bool found = false;
  // Objects with neither component are passed over. Canvas is tested first, so an object with both
  // counts as the canvas.
  for (SceneObject* o = gameObject() ? gameObject()->parentObject() : nullptr; o;
       o = o->parentObject()) {
    if (Canvas* c = o->GetComponent<Canvas>()) {
      parentRect = c->canvasRect();
      found = true;
      break;
    }
    if (UIRect* r = o->GetComponent<UIRect>()) {
      // Recurses up to the canvas on each call; nothing is cached, so changes to a parent show at
      // once.
      parentRect = r->CanvasRect();
      found = true;
      break;
    }
  }
  if (!found) {
    // Outside any canvas: lay out in a reference-sized screen.
    parentRect = Canvas::DefaultCanvasRect();
  }
  return Layout(parentRect, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

Vector2 UIRect::PivotPoint() const {
  Rect r = CanvasRect();
  return {r.x + pivot.x * r.width, r.y + pivot.y * r.height};
}

Rect UIRect::ScreenRect() const {
  Rect r = CanvasRect();
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : Canvas::ScaleFactorFor({1920, 1080}, 0.5f);
  // With a scale factor of 2, a rect at x 910 and 100 wide becomes 1820 and 200.
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

}  // namespace apex
