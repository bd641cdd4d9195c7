// A one-line text entry: focused by click or submit, takes typed text, and raises onEndEdit
// with the text when Return, Escape or a click elsewhere ends the edit.
#pragma once

#include <string>

#include "platform/ui/ui_event.h"
#include "platform/ui/ui_selectable.h"
#include "platform/ui/ui_text.h"

namespace apex {

class UIInputField : public UISelectable {
  APEX_COMPONENT(UIInputField)

 public:
  /// Most characters (code points) kept; 0 for no limit.
  int characterLimit = 0;
  /// Shows the text; empty draws it built in.
  Ref<UIText> textComponent;
  /// Shown while the text is empty and the field is not being edited.
  Ref<UIGraphic> placeholder;
  UIEvent<std::string> onValueChanged;
  UIEvent<std::string> onEndEdit;

  const std::string& text() const { return _text; }
  /// Replaces the text (cut to the limit); raises onValueChanged when it changed.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return _focused; }
  void ActivateInputField();
  /// Ends an edit in progress and raises onEndEdit.
  void DeactivateInputField();

  void OnPointerClick() override { ActivateInputField(); }
  void OnSubmit() override;
  bool OnCancel() override;
  void OnDeselect() override { DeactivateInputField(); }
  void OnTextInput(const std::string& utf8) override;
  void OnBackspace() override;
  bool WantsTextInput() const override { return _focused; }
  void OnEnable() override { UpdateVisual(); }
  void OnDisable() override { _focused = false; }

  static void Reflect(TypeBuilder<UIInputField>& t) {
    t.Base<UISelectable>();
    t.Field("text", &UIInputField::_text)
        .Field("characterLimit", &UIInputField::characterLimit)
        .Field("textComponent", &UIInputField::textComponent)
        .Field("placeholder", &UIInputField::placeholder)
        .Field("onValueChanged", &UIInputField::onValueChanged)
        .Field("onEndEdit", &UIInputField::onEndEdit);
  }

 private:
  std::string Limit(const std::string& t) const;
  void UpdateVisual();
  std::string _text;
  bool _focused = false;
};

}  // namespace apex
