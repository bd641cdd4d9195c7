// Drop-down values and the open list's geometry and keyboard handling.
#include "platform/ui/ui_dropdown.h"

#include <algorithm>

#include "platform/ui/ui_rect.h"

namespace apex {

// Brings an index into range; with three options 7 becomes 2 and -1 becomes 0. The empty case
// returns early because std::clamp is undefined when its upper bound, here -1, is below the lower
// one.
int UIDropdown::Clean(int v) const {
  if (options.empty()) return 0;
  return std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void UIDropdown::SetValue(int v) {
  v = Clean(v);
  if (v == _value) return;
  _value = v;
  // The caption is written before the event, so listeners already see the new text.
  RefreshShownValue();
  onValueChanged.Invoke(v);
}

void UIDropdown::SetValueWithoutNotify(int v) {
  _value = Clean(v);
  RefreshShownValue();
}

void UIDropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

void UIDropdown::ClearOptions() {
  options.clear();
  _value = 0;
  Hide();
  RefreshShownValue();
}

void UIDropdown::RefreshShownValue() {
  if (UIText* caption = captionText.get())
    caption->text = options.empty() ? std::string() : options[static_cast<size_t>(Clean(_value))];
}

void UIDropdown::Show() {
  if (!IsInteractable() || options.empty()) return;
  _expanded = true;
  _highlighted = Clean(_value);
}

void UIDropdown::Hide() { _expanded = false; }

Rect UIDropdown::OptionRect(int i) const {
  UIRect* r = GetComponent<UIRect>();
  if (!r) return {};
  Rect box = r->CanvasRect();
  // Canvas y points up, so rows step downwards: for a box at y 100 with height 30, row 0 sits at y
  // 70 and row 1 at y 40.
  return {box.x, box.y - box.height * static_cast<float>(i + 1), box.width, box.height};
}

int UIDropdown::OptionAt(const Vector2& p) const {
  if (!_expanded) return -1;
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (OptionRect(i).Contains(p)) return i;
  return -1;
}

void UIDropdown::OnPointerClick() {
  if (_expanded)
    Hide();
  else
    Show();
}

void UIDropdown::OnSubmit() {
  if (!_expanded) {
    Show();
    return;
  }
  int chosen = _highlighted;
  // Closing first means listeners raised by SetValue find the list shut.
  Hide();
  SetValue(chosen);
}

bool UIDropdown::OnMove(UIMoveDirection dir) {
  // Returning false lets Navigate move the selection instead. While open, even Left and Right
  // return true, which keeps the selection here.
  if (!_expanded) return false;
  if (dir == UIMoveDirection::Up) _highlighted = Clean(_highlighted - 1);
  if (dir == UIMoveDirection::Down) _highlighted = Clean(_highlighted + 1);
  return true;
}

bool UIDropdown::OnCancel() {
  if (!_expanded) return false;
  Hide();
  return true;
}

}  // namespace apex
