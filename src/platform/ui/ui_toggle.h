// An on/off switch: a click flips it and raises onValueChanged with the new state.
#pragma once

#include "platform/ui/ui_event.h"
#include "platform/ui/ui_selectable.h"

namespace apex {

class UIToggle : public UISelectable {
  APEX_COMPONENT(UIToggle)

 public:
  /// Shown exactly while on (a check mark); empty draws a built-in box.
  Ref<UIGraphic> checkmark;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return _isOn; }
  /// Changes the state; raises onValueChanged when it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick() override;
  void OnEnable() override { UpdateVisual(); }

  static void Reflect(TypeBuilder<UIToggle>& t) {
    t.Base<UISelectable>();
    t.Field("isOn", &UIToggle::_isOn)
        .Field("checkmark", &UIToggle::checkmark)
        .Field("onValueChanged", &UIToggle::onValueChanged);
  }

 private:
  void UpdateVisual();
  bool _isOn = true;
};

}  // namespace apex
