// Slider values, dragging and the fill and handle placement.
#include "platform/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {

// Feeds drags, arrow moves and direct calls through one cleaned value and places the fill and
// handle from it. A drag becomes a 0..1 fraction and joins the others in SetValue, which stores,
// redraws, then notifies. Reversed bounds are sorted and a non-finite value becomes the lower one.
float UISlider::Clean(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  // Rounding can step outside a fractional range, hence the second clamp: with 0..2.7, 2.7 rounds
  // to 3 and comes back to 2.
  if (wholeNumbers) v = std::clamp(Mathf::Round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void UISlider::SetValue(float v) {
  v = Clean(v);
  if (v == _value) return;
  _value = v;
  UpdateVisual();
  onValueChanged.Invoke(v);
}

void UISlider::SetValueWithoutNotify(float v) {
  _value = Clean(v);
  UpdateVisual();
}

float UISlider::normalizedValue() const { return Mathf::InverseLerp(minValue, maxValue, _value); }

bool UISlider::OnMove(UIMoveDirection dir) {
  if (dir != UIMoveDirection::Left && dir != UIMoveDirection::Right) return false;
  if (!IsInteractable()) return true;
  float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
  SetValue(_value + (dir == UIMoveDirection::Right ? step : -step));
  return true;
}

void UISlider::DragTo(const Vector2& canvasPoint) {
  if (!IsInteractable()) return;
  UIRect* r = GetComponent<UIRect>();
  if (!r) return;
  Rect area = r->CanvasRect();
  // A rect without width would mean a division by zero.
  if (area.width <= 0) return;
  SetNormalizedValue(Mathf::Clamp01((canvasPoint.x - area.x) / area.width));
}

void UISlider::UpdateVisual() {
  float t = normalizedValue();
  if (UIRect* fill = fillRect.get()) fill->anchorMax.x = t;
  if (UIRect* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

}  // namespace apex
