// Several pointers at once: each finger's press and release reach the pointer handlers it went
// down on, beside the clicks of ordinary widgets.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui_button.h"
#include "platform/ui/ui_pointer_handler.h"
#include "ui_fixture.h"

namespace apex {
namespace {

/// A held control that counts the pointers on it.
class HoldPad : public Component, public UIPointerHandler {
  APEX_COMPONENT(HoldPad)

 public:
  std::vector<int> downs, ups;
  void OnPointerDown(int id) override { downs.push_back(id); }
  void OnPointerUp(int id) override { ups.push_back(id); }
  bool held() const { return downs.size() > ups.size(); }
  static void Reflect(TypeBuilder<HoldPad>&) {}
};

class PointerTest : public testing::UITest {
 protected:
  HoldPad* Pad(const char* name, Vector2 center) {
    SceneObject* o = Element(name, center, {200, 200});
    // A child drawn over it that takes presses: a press on it reaches the pad.
    Element("Face", {100, 100}, {200, 200}, o->transform())->AddComponent<UIImage>();
    return o->AddComponent<HoldPad>();
  }
};

TEST_F(PointerTest, EachFingerHoldsItsOwnControlUntilItLifts) {
  HoldPad* gas = Pad("Gas", {1600, 300});
  HoldPad* left = Pad("Left", {300, 300});
  UIEventSystem::PointerDown({1600, 300}, 1);
  UIEventSystem::PointerDown({300, 300}, 2);
  EXPECT_TRUE(gas->held());
  EXPECT_TRUE(left->held());
  EXPECT_EQ(UIEventSystem::pointersDown(), 2);
  // The steering finger slides away and lifts over nothing: its own control lets go.
  UIEventSystem::PointerMove({900, 900}, 2);
  UIEventSystem::PointerUp({900, 900}, 2);
  EXPECT_FALSE(left->held());
  EXPECT_TRUE(gas->held()) << "the other finger is still down";
  EXPECT_EQ(left->ups, (std::vector<int>{2}));
  UIEventSystem::PointerUp({1600, 300}, 1);
  EXPECT_FALSE(gas->held());
  EXPECT_EQ(UIEventSystem::pointersDown(), 0);
  // A lift with no press before it, and a press on nothing, reach nobody.
  UIEventSystem::PointerUp({1600, 300}, 7);
  UIEventSystem::PointerDown({900, 900}, 3);
  UIEventSystem::PointerUp({1600, 300}, 3);
  EXPECT_EQ(gas->downs.size(), 1u);
  EXPECT_EQ(gas->ups.size(), 1u);
}

TEST_F(PointerTest, AHeldControlWithAButtonAlsoClicksAndTheMouseStillWorks) {
  HoldPad* pad = Pad("Camera", {960, 540});
  auto* button = pad->gameObject()->AddComponent<UIButton>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  UIEventSystem::PointerDown({960, 540}, 4);
  EXPECT_TRUE(pad->held());
  UIEventSystem::PointerUp({960, 540}, 4);
  EXPECT_EQ(clicks, 1);
  Press({960, 540});  // the mouse, pointer 0
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(pad->downs, (std::vector<int>{4, 0}));
  // A hidden control takes no press.
  pad->gameObject()->SetActive(false);
  UIEventSystem::PointerDown({960, 540}, 5);
  UIEventSystem::PointerUp({960, 540}, 5);
  EXPECT_EQ(pad->downs.size(), 2u);
}

}  // namespace
}  // namespace apex
