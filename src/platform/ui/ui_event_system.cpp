// Input routing for widgets: hit tests, press/click pairing, selection and navigation.
#include "platform/ui/ui_event_system.h"

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_pointer_handler.h"
#include "platform/ui/ui_rect.h"

namespace apex {
namespace {

// Objects drawn on the canvas, in draw (hierarchy) order.
void CollectRects(Canvas& canvas, std::vector<UIRect*>& out) {
  canvas.gameObject()->ForEachInHierarchy(false, [&](SceneObject& o) {
    if (UIRect* r = o.GetComponent<UIRect>()) out.push_back(r);
    return true;
  });
}

bool HasPointerHandler(const SceneObject& o) {
  for (Component* c : o.components())
    if (dynamic_cast<UIPointerHandler*>(c) && c->isActiveAndEnabled()) return true;
  return false;
}

// An active widget blocks what lies behind it even when it is not interactable, since this asks
// isActiveAndEnabled and not IsInteractable. HitTest then reports no widget for that point.
bool CatchesPointer(const UIRect& r) {
  if (UISelectable* s = r.GetComponent<UISelectable>(); s && s->isActiveAndEnabled()) return true;
  UIGraphic* g = r.GetComponent<UIGraphic>();
  if (g && g->raycastTarget && g->isActiveAndEnabled()) return true;
  return HasPointerHandler(*r.gameObject());
}

}  // namespace

namespace {

// The root counts as being under itself.
bool Under(const SceneObject& o, const SceneObject& root) {
  for (const SceneObject* p = &o; p; p = p->parentObject())
    if (p == &root) return true;
  return false;
}

}  // namespace

void UIEventSystem::SetModal(SceneObject* root) { _modal = root; }

SceneObject* UIEventSystem::modal() {
  // Visibility is checked on every call and the stored root is left alone, so a hidden root lifts
  // the restriction and showing it again restores it.
  SceneObject* root = _modal.get();
  return root && root->activeInHierarchy() ? root : nullptr;
}

// Drops the references without calling the widgets, so no OnDeselect or OnPointerUp runs here.
// Bindings on onCancel stay; just its code listeners go.
void UIEventSystem::Reset() {
  _modal.Reset();
  _selected.Reset();
  _pointers.clear();
  _hovered.Reset();
  _pointerOverUI = false;
  onCancel.RemoveAllListeners();
}

Vector2 UIEventSystem::ToCanvas(const UISelectable& s, const Vector2& p) {
  UIRect* r = s.GetComponent<UIRect>();
  Canvas* c = r ? r->canvas() : nullptr;
  // With a scale factor of 2, screen point (400, 300) becomes (200, 150). A widget without a
  // canvas keeps pixel coordinates.
  float scale = c ? c->scaleFactor() : 1.0f;
  return {p.x / scale, p.y / scale};
}

void UIEventSystem::CollectSelectables(std::vector<UISelectable*>& out) {
  out.clear();
  auto collect = [&](SceneObject& o) {
    for (UISelectable* s : o.GetComponents<UISelectable>())
      if (s->IsInteractable()) out.push_back(s);
    return true;
  };
  if (SceneObject* root = modal()) {
    root->ForEachInHierarchy(false, collect);
    return;
  }
  for (Canvas* canvas : Canvas::AllInDrawOrder())
    canvas->gameObject()->ForEachInHierarchy(false, collect);
}

bool UIEventSystem::Reachable(const UISelectable* s) {
  if (!s) return false;
  const SceneObject* root = modal();
  return !root || Under(*s->gameObject(), *root);
}

UISelectable* UIEventSystem::FirstSelectableIn(SceneObject* root) {
  if (!root || !root->activeInHierarchy()) return nullptr;
  for (UISelectable* s : root->GetComponentsInChildren<UISelectable>())
    if (s->IsInteractable()) return s;
  return nullptr;
}

// Besides returning the widget, this overwrites _pointerOverUI. Callers that are not handling a
// press must save the flag and put it back, as PointerMove and PointerUp do.
UISelectable* UIEventSystem::HitTest(const Vector2& screenPoint) {
  _pointerOverUI = false;
  const std::vector<Canvas*>& canvases = Canvas::AllInDrawOrder();
  // Open lists draw over everything, so they are tested first.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    for (UIDropdown* d : (*c)->GetComponentsInChildren<UIDropdown>()) {
      if (!d->expanded()) continue;
      Vector2 p = ToCanvas(*d, screenPoint);
      if (d->OptionAt(p) >= 0) {
        _pointerOverUI = true;
        return d;
      }
    }
  }
  UIRect* top = TopElementAt(screenPoint);
  if (!top) return nullptr;
  // The topmost element takes the press; the widget is on it or above it.
  _pointerOverUI = true;
  // Searching upwards lets a press on a label inside a button reach the button. When the widget
  // found is not interactable the result is null, yet _pointerOverUI stays true because the
  // element still took the press.
  UISelectable* s = top->GetComponentInParent<UISelectable>();
  return s && s->IsInteractable() ? s : nullptr;
}

UIRect* UIEventSystem::TopElementAt(const Vector2& screenPoint) {
  const std::vector<Canvas*>& canvases = Canvas::AllInDrawOrder();
  std::vector<UIRect*> rects;
  // Canvases and their elements are both walked backwards, so the last one drawn, which is the one
  // visible on top, is found first.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    rects.clear();
    CollectRects(**c, rects);
    float scale = (*c)->scaleFactor();
    Vector2 p{screenPoint.x / scale, screenPoint.y / scale};
    for (auto r = rects.rbegin(); r != rects.rend(); ++r)
      if (CatchesPointer(**r) && (*r)->CanvasRect().Contains(p)) return *r;
  }
  return nullptr;
}

UIEventSystem::Pointer* UIEventSystem::FindPointer(int id) {
  for (Pointer& p : _pointers)
    if (p.id == id) return &p;
  return nullptr;
}

void UIEventSystem::ReleaseHandlers(Pointer& pointer) {
  // The list is emptied before any handler runs, so a nested release of the same pointer finds
  // nothing left and no handler gets OnPointerUp twice for one press.
  std::vector<Ref<Component>> handlers = std::move(pointer.handlers);
  pointer.handlers.clear();
  for (const Ref<Component>& h : handlers)
    if (auto* handler = dynamic_cast<UIPointerHandler*>(h.get())) handler->OnPointerUp(pointer.id);
}

void UIEventSystem::SetSelected(UISelectable* s) {
  UISelectable* old = _selected.get();
  if (old == s) return;
  // The new selection is stored before either hook runs, so selected() already returns it inside
  // OnDeselect and OnSelect. Selecting the current widget again returns above and calls neither.
  _selected = s;
  if (old) old->OnDeselect();
  if (s) s->OnSelect();
}

bool UIEventSystem::WantsTextInput() {
  UISelectable* s = _selected.get();
  return s && s->WantsTextInput();
}

void UIEventSystem::PointerDown(const Vector2& screenPoint, int pointerId) {
  Pointer* pointer = FindPointer(pointerId);
  if (!pointer) {
    _pointers.push_back(Pointer{pointerId, {}, {}});
    pointer = &_pointers.back();
  } else {
    // A down without its up (a lost event): the earlier press ends first.
    if (UISelectable* old = pointer->pressed.get()) old->_pressed = false;
    pointer->pressed.Reset();
    ReleaseHandlers(*pointer);
  }
  // The pointer handlers of the element under the finger, or of the nearest parent with any.
  if (UIRect* top = TopElementAt(screenPoint)) {
    for (SceneObject* o = top->gameObject(); o; o = o->parentObject()) {
      for (Component* c : o->components())
        if (dynamic_cast<UIPointerHandler*>(c) && c->isActiveAndEnabled())
          pointer->handlers.emplace_back(c);
      // Stops at the nearest object that has handlers. All of its active handlers get the press,
      // and those on objects further up do not.
      if (!pointer->handlers.empty()) break;
    }
  }
  // Copied because the widget hooks called below may add or remove entries in _pointers; the last
  // loop then does not depend on this pointer's entry.
  std::vector<Ref<Component>> handlers = pointer->handlers;
  UISelectable* hit = HitTest(screenPoint);
  // A press on an open list picks the row; it is handled on release like any click.
  SetSelected(hit);
  pointer->pressed = hit;
  if (hit) {
    hit->_pressed = true;
    hit->OnPointerDown(ToCanvas(*hit, screenPoint));
  }
  for (const Ref<Component>& h : handlers)
    if (auto* handler = dynamic_cast<UIPointerHandler*>(h.get())) handler->OnPointerDown(pointerId);
}

void UIEventSystem::PointerMove(const Vector2& screenPoint, int pointerId) {
  Pointer* pointer = FindPointer(pointerId);
  // A pressed widget keeps receiving drags even when the pointer leaves its bounds, and hover is
  // not updated meanwhile.
  if (UISelectable* pressed = pointer ? pointer->pressed.get() : nullptr) {
    pressed->OnPointerDrag(ToCanvas(*pressed, screenPoint));
    return;
  }
  if (pointerId != kMousePointer) return;  // only the mouse hovers
  bool over = _pointerOverUI;
  UISelectable* hit = HitTest(screenPoint);
  _pointerOverUI = over;  // hovering does not change what the last press hit
  if (UISelectable* old = _hovered.get(); old && old != hit) old->_hovered = false;
  _hovered = hit;
  if (hit) hit->_hovered = true;
}

void UIEventSystem::PointerUp(const Vector2& screenPoint, int pointerId) {
  Pointer* pointer = FindPointer(pointerId);
  if (!pointer) return;
  Ref<UISelectable> pressedRef = pointer->pressed;
  // The entry is taken out and erased before any callback, so pointersDown() no longer counts this
  // pointer while handlers run.
  Pointer released = std::move(*pointer);
  std::erase_if(_pointers, [pointerId](const Pointer& p) { return p.id == pointerId; });
  ReleaseHandlers(released);
  // Resolved only after the handlers have run, since one of them may have destroyed the widget.
  UISelectable* pressed = pressedRef.get();
  if (!pressed) return;
  pressed->_pressed = false;
  bool over = _pointerOverUI;
  UISelectable* hit = HitTest(screenPoint);
  _pointerOverUI = over;
  // A click needs the release on the same widget as the press; dragging off before letting go
  // cancels it.
  if (hit != pressed || !pressed->IsInteractable()) return;
  if (auto* d = dynamic_cast<UIDropdown*>(pressed); d && d->expanded()) {
    int row = d->OptionAt(ToCanvas(*d, screenPoint));
    // HitTest returns the drop-down for its rows too, so the row has to be looked up here. A
    // release on the box itself gives -1 and falls through to OnPointerClick, which closes the
    // list.
    if (row >= 0) {
      d->Hide();
      d->SetValue(row);
      return;
    }
  }
  pressed->OnPointerClick();
}

UISelectable* UIEventSystem::FindNeighbour(const UISelectable& from, UIMoveDirection dir) {
  const Ref<UISelectable>* explicitLink = nullptr;
  switch (dir) {
    case UIMoveDirection::Up:
      explicitLink = &from.selectOnUp;
      break;
    case UIMoveDirection::Down:
      explicitLink = &from.selectOnDown;
      break;
    case UIMoveDirection::Left:
      explicitLink = &from.selectOnLeft;
      break;
    case UIMoveDirection::Right:
      explicitLink = &from.selectOnRight;
      break;
  }
  // An explicit link wins over any geometry, but one to a widget that is not interactable falls
  // back to the search below.
  if (UISelectable* s = explicitLink->get(); s && s->IsInteractable()) return s;
  UIRect* fromRect = from.GetComponent<UIRect>();
  if (!fromRect) return nullptr;
  // Screen centres are used so that widgets on canvases with different scale factors compare in
  // the same units.
  Vector2 origin = fromRect->ScreenRect().center();
  Vector2 d = dir == UIMoveDirection::Up     ? Vector2{0, 1}
              : dir == UIMoveDirection::Down ? Vector2{0, -1}
              : dir == UIMoveDirection::Left ? Vector2{-1, 0}
                                             : Vector2{1, 0};
  std::vector<UISelectable*> all;
  CollectSelectables(all);
  UISelectable* best = nullptr;
  float bestCost = 0;
  for (UISelectable* s : all) {
    if (s == &from) continue;
    UIRect* r = s->GetComponent<UIRect>();
    if (!r) continue;
    Vector2 delta = r->ScreenRect().center() - origin;
    float along = Vector2::Dot(d, delta);
    // Skips widgets behind the origin or exactly level with it.
    if (along <= 0) continue;
    // The nearest ahead, a step sideways counting twice a step straight on: the next row's
    // widget beats one two rows on that lines up a little better. Ties keep draw order.
    float side = std::abs(d.x * delta.y - d.y * delta.x);
    // Moving Down, a widget 40 below and 30 aside costs 40 + 2 * 30 = 100, so one straight below
    // at 90 wins.
    float cost = along + 2 * side;
    if (!best || cost < bestCost) {
      bestCost = cost;
      best = s;
    }
  }
  return best;
}

void UIEventSystem::Navigate(UIMoveDirection dir) {
  UISelectable* current = _selected.get();
  // When the current selection cannot be used, this key press only picks the first widget and does
  // not move on from it.
  if (!current || !current->IsInteractable() || !Reachable(current)) {
    std::vector<UISelectable*> all;
    CollectSelectables(all);
    SetSelected(all.empty() ? nullptr : all.front());
    return;
  }
  // The widget gets the direction first; an open drop-down, for example, uses it to move its
  // highlight.
  if (current->OnMove(dir)) return;
  if (UISelectable* next = FindNeighbour(*current, dir)) SetSelected(next);
}

void UIEventSystem::Submit() {
  UISelectable* s = _selected.get();
  if (s && s->IsInteractable() && Reachable(s)) s->OnSubmit();
}

void UIEventSystem::Cancel() {
  UISelectable* s = _selected.get();
  // OnCancel returning true means the widget used the key, so onCancel is not raised.
  if (s && s->IsInteractable() && Reachable(s) && s->OnCancel()) return;
  // Behind a modal layer the game does not go back (or quit) on its own.
  if (modal()) return;
  onCancel.Invoke();
}

void UIEventSystem::TextInput(const std::string& utf8) {
  if (UISelectable* s = _selected.get()) s->OnTextInput(utf8);
}

void UIEventSystem::Backspace() {
  if (UISelectable* s = _selected.get()) s->OnBackspace();
}

}  // namespace apex
