// Toggles: state changes and the check mark.
#include "platform/ui/ui_toggle.h"

namespace apex {

void UIToggle::SetIsOn(bool on) {
  if (on == _isOn) return;
  _isOn = on;
  UpdateVisual();
  onValueChanged.Invoke(on);
}

void UIToggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  UpdateVisual();
}

void UIToggle::OnPointerClick() {
  if (IsInteractable()) SetIsOn(!_isOn);
}

void UIToggle::UpdateVisual() {
  if (UIGraphic* g = checkmark.get()) g->SetEnabled(_isOn);
}

}  // namespace apex
