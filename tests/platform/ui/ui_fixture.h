// UI test fixture: a 1920 x 1080 screen, a canvas, and helpers that build widgets and press
// them with the pointer.
#pragma once

#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"
#include "support/runtime_fixture.h"

namespace apex::testing {

class UITest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    UIEventSystem::Reset();
    Screen::width = 1920;
    Screen::height = 1080;
    canvas = SceneObject::Create("Canvas")->AddComponent<Canvas>();
  }
  void TearDown() override {
    UIEventSystem::Reset();
    Screen::width = Screen::kDefaultWidth;
    Screen::height = Screen::kDefaultHeight;
    RuntimeTest::TearDown();
  }
  /// An element with a UIRect of `size` centred at `center` (canvas units from the bottom left)
  /// under `parent` (the canvas when null).
  SceneObject* Element(const char* name, Vector2 center, Vector2 size,
                       Transform* parent = nullptr) {
    SceneObject* o = SceneObject::CreateIn(Runtime::Get().activeScene(), name,
                                           parent ? parent : canvas->transform());
    UIRect* r = o->AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = center;
    r->sizeDelta = size;
    return o;
  }
  template <typename T>
  T* Widget(const char* name, Vector2 center, Vector2 size = {200, 60}) {
    SceneObject* o = Element(name, center, size);
    o->AddComponent<UIImage>();
    return o->AddComponent<T>();
  }
  static void Press(Vector2 p) {
    UIEventSystem::PointerDown(p);
    UIEventSystem::PointerUp(p);
  }
  Canvas* canvas = nullptr;
};

}  // namespace apex::testing
