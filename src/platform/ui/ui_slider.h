// A horizontal slider between minValue and maxValue; dragging, arrows and code raise
// onValueChanged with the new value.
#pragma once

#include "platform/ui/ui_event.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_selectable.h"

namespace apex {

class UISlider : public UISelectable {
  APEX_COMPONENT(UISlider)

 public:
  float minValue = 0;
  float maxValue = 1;
  /// Values snap to whole numbers.
  bool wholeNumbers = false;
  /// Stretched from the left edge to the value (anchorMax.x); empty draws a built-in bar.
  Ref<UIRect> fillRect;
  /// Moved to the value (both anchors' x); empty draws a built-in knob.
  Ref<UIRect> handleRect;
  UIEvent<float> onValueChanged;

  float value() const { return _value; }
  /// Clamps (and snaps) the value; raises onValueChanged when it changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// Where the value lies between min and max, 0..1.
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  void OnPointerDown(const Vector2& canvasPoint) override { DragTo(canvasPoint); }
  void OnPointerDrag(const Vector2& canvasPoint) override { DragTo(canvasPoint); }
  /// Left/right step by 1 (whole numbers) or a tenth of the range.
  bool OnMove(UIMoveDirection dir) override;
  void OnEnable() override { UpdateVisual(); }

  static void Reflect(TypeBuilder<UISlider>& t) {
    t.Base<UISelectable>();
    t.Field("minValue", &UISlider::minValue)
        .Field("maxValue", &UISlider::maxValue)
        .Field("wholeNumbers", &UISlider::wholeNumbers)
        .Field("value", &UISlider::_value)
        .Field("fillRect", &UISlider::fillRect)
        .Field("handleRect", &UISlider::handleRect)
        .Field("onValueChanged", &UISlider::onValueChanged);
  }

 private:
  float Clean(float v) const;
  void DragTo(const Vector2& canvasPoint);
  void UpdateVisual();
  float _value = 0;
};

}  // namespace apex
