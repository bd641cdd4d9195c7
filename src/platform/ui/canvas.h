// Root of a screen-space UI: lays its widgets out in a 1920 x 1080 reference space scaled to
// the window, and orders canvases for drawing and input.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/vector2.h"
#include "platform/render/rect.h"

namespace apex {

class Canvas : public Component {
  APEX_COMPONENT(Canvas)

 public:
  Vector2 referenceResolution{1920, 1080};
  /// 0 scales with the screen width, 1 with its height, between them a log-space blend.
  float matchWidthOrHeight = 0.5f;
  /// Canvases with a higher order draw later (on top) and get input first.
  int sortingOrder = 0;

  /// Screen pixels per canvas unit for the current Screen size.
  float scaleFactor() const { return ScaleFactorFor(referenceResolution, matchWidthOrHeight); }
  static float ScaleFactorFor(const Vector2& reference, float match);
  /// The canvas area of a default canvas (for elements outside any canvas).
  static Rect DefaultCanvasRect();
  /// The canvas area in canvas units: origin bottom left, the whole screen.
  Rect canvasRect() const;

  /// Enabled canvases in draw order (sorting order, then creation); refreshed on each call.
  static const std::vector<Canvas*>& AllInDrawOrder();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  static void Reflect(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);
  }

 private:
  static std::vector<Ref<Canvas>>& Registry();
};

}  // namespace apex
