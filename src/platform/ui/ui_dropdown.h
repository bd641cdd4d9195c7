// A drop-down list of text options: opens on click or submit, picks with pointer or arrows, and
// raises onValueChanged with the chosen index.
#pragma once

#include <string>
#include <vector>

#include "platform/render/rect.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_selectable.h"
#include "platform/ui/ui_text.h"

namespace apex {

class UIDropdown : public UISelectable {
  APEX_COMPONENT(UIDropdown)

 public:
  std::vector<std::string> options;
  /// Shows the chosen option's text; empty draws it built in.
  Ref<UIText> captionText;
  UIEvent<int> onValueChanged;

  int value() const { return _value; }
  /// Clamps to the options; raises onValueChanged when it changed.
  void SetValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  /// Writes the chosen option into the caption.
  void RefreshShownValue();

  bool expanded() const { return _expanded; }
  void Show();
  void Hide();
  /// The option row the arrows point at while open.
  int highlighted() const { return _highlighted; }
  /// Row i of the open list, in canvas units (below the drop-down, one row per option, each as
  /// tall as the drop-down).
  Rect OptionRect(int i) const;
  /// The row under a canvas point while open, or -1.
  int OptionAt(const Vector2& canvasPoint) const;

  void OnPointerClick() override;
  void OnSubmit() override;
  bool OnMove(UIMoveDirection dir) override;
  bool OnCancel() override;
  void OnDeselect() override { Hide(); }
  void OnEnable() override { RefreshShownValue(); }
  void OnDisable() override { Hide(); }

  static void Reflect(TypeBuilder<UIDropdown>& t) {
    t.Base<UISelectable>();
    t.Field("options", &UIDropdown::options)
        .Field("value", &UIDropdown::_value)
        .Field("captionText", &UIDropdown::captionText)
        .Field("onValueChanged", &UIDropdown::onValueChanged);
  }

 private:
  int Clean(int v) const;
  int _value = 0;
  bool _expanded = false;
  int _highlighted = 0;
};

}  // namespace apex
