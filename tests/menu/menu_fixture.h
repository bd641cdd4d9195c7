// Test fixture for the menu: the bundled content with a fresh store, the Menu scene loaded as
// the program loads it, and buttons pressed by name as a player presses them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "platform/core/application.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_event_system.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex::testing {

class MenuTest : public RuntimeTest {
 protected:
  using State = MenuManager::State;

  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    Application::ResetQuit();
    UIEventSystem::Reset();
  }
  void TearDown() override {
    UIEventSystem::Reset();
    Application::ResetQuit();
    ReleaseBundledContent();
    RuntimeTest::TearDown();
  }

  /// Loads the Menu scene and runs its first frame; the store is whatever the test wrote.
  MenuManager* LoadMenu() {
    EXPECT_TRUE(SceneManager::LoadScene("Menu"));
    StepFrames(1);
    menu = Object::FindObjectOfType<MenuManager>();
    EXPECT_NE(menu, nullptr);
    return menu;
  }
  /// Presses the shown button of that name and runs a frame; false when none is shown.
  bool Press(const std::string& name) {
    UIButton* button = UIButton::Find(name);
    if (!button || !button->Click()) return false;
    StepFrames(1);
    return true;
  }
  /// The object of that name is active in the scene (shown).
  static bool Shown(const std::string& name) {
    SceneObject* o = SceneObject::Find(name);
    return o && o->activeInHierarchy();
  }
  static std::string Text(const Ref<UIText>& t) { return t ? t->text : "<none>"; }
  /// Index of the vehicle or track of that name in the menu's lists, or -1.
  int VehicleNamed(const std::string& name) const {
    for (size_t i = 0; i < menu->menuVehicles.size(); ++i)
      if (menu->menuVehicles[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int TrackNamed(const std::string& name) const {
    for (size_t i = 0; i < menu->menuTracks.size(); ++i)
      if (menu->menuTracks[i].name == name) return static_cast<int>(i);
    return -1;
  }
  /// Pages with the next arrow until the panel shows the vehicle (or track) of that index.
  void PageToVehicle(int index) {
    for (size_t n = 0; n < menu->menuVehicles.size() && menu->vehicleIndexShown() != index; ++n)
      ASSERT_TRUE(Press("NextArrow"));
    ASSERT_EQ(menu->vehicleIndexShown(), index);
  }
  void PageToTrack(int index) {
    for (size_t n = 0; n < menu->menuTracks.size() && menu->trackIndexShown() != index; ++n)
      ASSERT_TRUE(Press("NextArrow"));
    ASSERT_EQ(menu->trackIndexShown(), index);
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const LogEntry& e : log.entries())
      if (e.level == LogLevel::Error) out.push_back(e.text);
    return out;
  }

  MenuManager* menu = nullptr;
};

}  // namespace apex::testing
