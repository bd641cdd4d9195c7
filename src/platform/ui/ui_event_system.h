// Routes pointer, touch, keyboard and gamepad input to widgets: hit tests in draw order,
// tracks the pressed and selected widget, and navigates between widgets. Every input source
// ends in the same widget hooks, so a mouse click, a tap and a gamepad press raise the same
// events.
#pragma once

#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/vector2.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_selectable.h"

namespace apex {

class UIRect;

class UIEventSystem {
 public:
  /// A pointer in screen pixels, origin bottom left: the mouse is pointer 0, each finger on a
  /// touch screen has an id of its own, so several can hold controls at once.
  static void PointerDown(const Vector2& screenPoint, int pointerId = kMousePointer);
  static void PointerMove(const Vector2& screenPoint, int pointerId = kMousePointer);
  static void PointerUp(const Vector2& screenPoint, int pointerId = kMousePointer);
  static constexpr int kMousePointer = 0;
  /// Arrow keys / d-pad / stick: the selected widget may use it, else the selection moves.
  /// With nothing selected the first interactable widget is selected.
  static void Navigate(UIMoveDirection dir);
  /// Return / gamepad A.
  static void Submit();
  /// Escape / gamepad B: the selected widget may use it (closing a list), else onCancel fires.
  static void Cancel();
  static void TextInput(const std::string& utf8);
  static void Backspace();

  static UISelectable* selected() { return _selected.get(); }
  /// Selects a widget (null clears); the previous one gets OnDeselect.
  static void SetSelected(UISelectable* s);
  /// True while a focused input field takes typed text (keys should not drive the game).
  static bool WantsTextInput();
  /// True when the last pointer press landed on a UI element.
  static bool pointerOverUI() { return _pointerOverUI; }

  /// The topmost interactable widget under a screen point (open lists first), or null.
  static UISelectable* HitTest(const Vector2& screenPoint);
  /// Interactable widgets of every enabled canvas in draw order.
  static void CollectSelectables(std::vector<UISelectable*>& out);
  /// The first interactable widget under a shown object (a panel), or null.
  static UISelectable* FirstSelectableIn(SceneObject* root);

  /// Raised by Cancel when no widget used it (menus go back).
  static inline UIEvent<> onCancel;
  /// Makes the widgets under `root` the only ones the keyboard and gamepad reach (a full-screen
  /// advert over the game): navigation, Return and Escape stay inside it and Escape raises no
  /// onCancel. Null, or the root going away or hiding, ends it.
  static void SetModal(SceneObject* root);
  /// The modal root in force now, or null.
  static SceneObject* modal();
  /// Forgets pressed, hovered and selected widgets.
  static void Reset();

  /// The topmost element under a screen point that takes presses (a widget, a raycast graphic or
  /// a pointer handler), or null.
  static UIRect* TopElementAt(const Vector2& screenPoint);
  /// Pointers down now.
  static int pointersDown() { return static_cast<int>(_pointers.size()); }

 private:
  /// What one pointer pressed when it went down.
  struct Pointer {
    int id = 0;
    Ref<UISelectable> pressed;
    std::vector<Ref<Component>> handlers;  ///< components that are UIPointerHandlers
  };
  static Pointer* FindPointer(int id);
  static void ReleaseHandlers(Pointer& pointer);
  static Vector2 ToCanvas(const UISelectable& s, const Vector2& screenPoint);
  static UISelectable* FindNeighbour(const UISelectable& from, UIMoveDirection dir);
  /// The keyboard and gamepad may act on `s`: it is inside the modal root, or none is set.
  static bool Reachable(const UISelectable* s);
  static inline Ref<UISelectable> _selected;
  static inline std::vector<Pointer> _pointers;
  static inline Ref<UISelectable> _hovered;
  static inline bool _pointerOverUI = false;
  static inline Ref<SceneObject> _modal;
};

}  // namespace apex
