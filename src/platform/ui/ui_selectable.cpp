// Selectable state tints.
#include "platform/ui/ui_selectable.h"

#include "platform/ui/ui_event_system.h"

namespace apex {

// Null when neither the reference nor the object itself provides a graphic.
UIGraphic* UISelectable::graphic() const {
  if (UIGraphic* g = targetGraphic.get()) return g;
  return GetComponent<UIGraphic>();
}

bool UISelectable::isSelected() const { return UIEventSystem::selected() == this; }

// The order of the tests is the precedence: a widget both pressed and hovered shows pressedColor,
// and a disabled one ignores the rest.
Color UISelectable::CurrentTint() const {
  if (!IsInteractable()) return colors.disabledColor;
  if (_pressed) return colors.pressedColor;
  if (_hovered) return colors.highlightedColor;
  if (isSelected()) return colors.selectedColor;
  return colors.normalColor;
}

}  // namespace apex
