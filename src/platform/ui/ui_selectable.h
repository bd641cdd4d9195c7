// Base of interactive widgets: the interactable switch, state tints, keyboard/gamepad
// navigation links and the event hooks the event system calls for pointer and navigation input.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/vector2.h"
#include "platform/ui/ui_graphic.h"

namespace apex {

enum class UIMoveDirection { Left, Right, Up, Down };

/// Tints multiplied into the target graphic's colour by state.
struct UIColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  static void Reflect(RecordBuilder<UIColorBlock>& r) {
    r.Field("normalColor", &UIColorBlock::normalColor)
        .Field("highlightedColor", &UIColorBlock::highlightedColor)
        .Field("pressedColor", &UIColorBlock::pressedColor)
        .Field("selectedColor", &UIColorBlock::selectedColor)
        .Field("disabledColor", &UIColorBlock::disabledColor);
  }
};

class UISelectable : public Component {
  APEX_COMPONENT(UISelectable)

 public:
  bool interactable = true;
  UIColorBlock colors;
  /// The graphic tinted by state; empty uses the graphic on the same object.
  Ref<UIGraphic> targetGraphic;
  /// Explicit neighbours for arrow keys and the d-pad; empty ones are found by position.
  Ref<UISelectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;

  /// Interactable, enabled and on an active object.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  /// The state tint: disabled, pressed, highlighted (pointer over), selected or normal.
  Color CurrentTint() const;
  UIGraphic* graphic() const;
  bool isPressed() const { return _pressed; }
  bool isHovered() const { return _hovered; }
  bool isSelected() const;

  // Event hooks called by UIEventSystem (points in canvas units of this widget's canvas).
  virtual void OnPointerDown(const Vector2& /*canvasPoint*/) {}
  virtual void OnPointerDrag(const Vector2& /*canvasPoint*/) {}
  /// Press and release on this widget.
  virtual void OnPointerClick() {}
  /// Submit (Return, gamepad A) while selected; a click by default.
  virtual void OnSubmit() { OnPointerClick(); }
  /// Arrow or d-pad while selected; true when the widget used it (a slider steps).
  virtual bool OnMove(UIMoveDirection /*dir*/) { return false; }
  /// Cancel (Escape, gamepad B) while selected; true when the widget used it.
  virtual bool OnCancel() { return false; }
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  /// Typed text while selected (only input fields take it).
  virtual void OnTextInput(const std::string& /*utf8*/) {}
  virtual void OnBackspace() {}
  /// True while the widget wants typed text and Return/Escape for itself.
  virtual bool WantsTextInput() const { return false; }

  static void Reflect(TypeBuilder<UISelectable>& t) {
    t.Field("interactable", &UISelectable::interactable)
        .Field("colors", &UISelectable::colors)
        .Field("targetGraphic", &UISelectable::targetGraphic)
        .Field("selectOnUp", &UISelectable::selectOnUp)
        .Field("selectOnDown", &UISelectable::selectOnDown)
        .Field("selectOnLeft", &UISelectable::selectOnLeft)
        .Field("selectOnRight", &UISelectable::selectOnRight);
  }

 private:
  friend class UIEventSystem;
  bool _pressed = false;
  bool _hovered = false;
};

}  // namespace apex
