// Input fields: editing, the character limit counted in code points, and end-of-edit events.
#include "platform/ui/ui_input_field.h"

namespace apex {
namespace {

// In UTF-8 each byte after the first of a code point has the form 10xxxxxx: é is C3 A9, and A9
// masked with C0 gives 80 while C3 gives C0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string UIInputField::Limit(const std::string& t) const {
  // Control characters (new lines, tabs) are not part of a one-line field.
  std::string clean;
  clean.reserve(t.size());
  for (char c : t)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  if (characterLimit <= 0) return clean;
  int count = 0;
  for (size_t i = 0; i < clean.size(); ++i) {
    if (IsContinuation(clean[i])) continue;
    // The cut lands on a first byte, so no code point is split: "aéb" with a limit of 2 stops at
    // byte 3 and keeps "aé".
    if (count == characterLimit) return clean.substr(0, i);
    ++count;
  }
  return clean;
}

void UIInputField::SetText(const std::string& t) {
  std::string limited = Limit(t);
  // Text that Limit brings back to the old value, such as typing into a full field, raises no
  // event.
  if (limited == _text) return;
  _text = std::move(limited);
  UpdateVisual();
  onValueChanged.Invoke(_text);
}

void UIInputField::SetTextWithoutNotify(const std::string& t) {
  _text = Limit(t);
  UpdateVisual();
}

void UIInputField::ActivateInputField() {
  if (!IsInteractable()) return;
  _focused = true;
  UpdateVisual();
}

void UIInputField::DeactivateInputField() {
  if (!_focused) return;
  // Focus is dropped before the event, so a listener that deactivates the field again does not
  // raise onEndEdit twice.
  _focused = false;
  UpdateVisual();
  onEndEdit.Invoke(_text);
}

void UIInputField::OnSubmit() {
  if (_focused)
    DeactivateInputField();
  else
    ActivateInputField();
}

bool UIInputField::OnCancel() {
  if (!_focused) return false;
  DeactivateInputField();
  return true;
}

void UIInputField::OnTextInput(const std::string& utf8) {
  if (_focused) SetText(_text + utf8);
}

void UIInputField::OnBackspace() {
  if (!_focused || _text.empty()) return;
  // Steps back to the first byte of the last code point, so é goes as a whole.
  size_t end = _text.size() - 1;
  while (end > 0 && IsContinuation(_text[end])) --end;
  SetText(_text.substr(0, end));
}

void UIInputField::UpdateVisual() {
  if (UIText* t = textComponent.get()) t->text = _text;
  if (UIGraphic* p = placeholder.get()) p->SetEnabled(_text.empty() && !_focused);
}

}  // namespace apex
