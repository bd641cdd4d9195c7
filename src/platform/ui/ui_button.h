// A push button: raises onClick when clicked, submitted or pressed from code.
#pragma once

#include <string_view>

#include "platform/ui/ui_event.h"
#include "platform/ui/ui_selectable.h"

namespace apex {

class UIButton : public UISelectable {
  APEX_COMPONENT(UIButton)

 public:
  UIEvent<> onClick;

  /// Raises onClick exactly as a mouse, touch or gamepad press does (nothing when not
  /// interactable). Returns whether it was raised.
  bool Click();
  /// The button on the active object with that name (or path), or null.
  static UIButton* Find(std::string_view objectName);

  void OnPointerClick() override { Click(); }

  static void Reflect(TypeBuilder<UIButton>& t) {
    t.Base<UISelectable>();
    t.Field("onClick", &UIButton::onClick);
  }
};

}  // namespace apex
