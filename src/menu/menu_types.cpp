// Registration of the menu components and of the MenuManager operations content binds to.
#include "menu/menu_types.h"

#include "menu/menu_camera.h"
#include "menu/menu_manager.h"
#include "platform/core/type_info.h"
#include "platform/ui/ui_methods.h"

namespace apex {

// Makes the menu reachable from content by registering two component types, then entering their
// methods in UIMethods under string names. Methods that share a signature go through a table and a
// loop, the rest through direct calls. Content binds by the string, so a method can be renamed
// freely while its string stays, but changing the string breaks what binds to it.
void RegisterMenuTypes() {
  TypeRegistry::Register<MenuManager>();
  TypeRegistry::Register<MenuCamera>();
  using M = MenuManager;
  // The pointer type admits only methods with no arguments and no result, so a method of another
  // shape fails to compile in the table.
  struct Plain {
    const char* name;
    void (M::*fn)();
  };
  // The first entry spells out its type because that fixes the list's element type; the bare
  // braces after it convert to it.
  for (Plain p : {Plain{"VehicleSelect", &M::VehicleSelect},
                  {"TrackSelect", &M::TrackSelect},
                  {"Customize", &M::Customize},
                  {"Settings", &M::Settings},
                  {"Back", &M::Back},
                  {"NextArrow", &M::NextArrow},
                  {"PreviousArrow", &M::PreviousArrow},
                  {"ChooseVehicle", &M::ChooseVehicle},
                  {"Play", &M::Play},
                  {"GetGrahicLevelFromDropdown", &M::GetGrahicLevelFromDropdown},
                  {"SetMasterVolFromSlider", &M::SetMasterVolFromSlider},
                  {"SetPlayerNameFromInputField", &M::SetPlayerNameFromInputField},
                  {"ToggleAutoAccel", &M::ToggleAutoAccel},
                  {"ButtonSFX", &M::ButtonSFX},
                  {"Buy", &M::Buy},
                  {"AcceptPrompt", &M::AcceptPrompt},
                  {"ClosePromptPanel", &M::ClosePromptPanel},
                  {"ApplyCustomizationChanges", &M::ApplyCustomizationChanges},
                  {"AddReward", &M::AddReward},
                  {"ShowReward1", &M::ShowReward1}})
    UIMethods::Register<M>(p.name, p.fn);
  struct Stepped {
    const char* name;
    void (M::*fn)(int);
  };
  for (Stepped p : {Stepped{"AdjustRaceType", &M::AdjustRaceType},
                    {"AdjustLaps", &M::AdjustLaps},
                    {"AdjustAiCount", &M::AdjustAiCount},
                    {"AdjustAiDifficulty", &M::AdjustAiDifficulty},
                    {"SetGraphicsQuality", &M::SetGraphicsQuality},
                    {"SelectColor", &M::SelectColor},
                    {"SelectRim", &M::SelectRim}})
    UIMethods::Register<M>(p.name, p.fn);
  // Passed directly, these keep their own pointer types instead of one set by a table.
  UIMethods::Register<M>("ToggleTouchControl", &M::ToggleTouchControl);
  UIMethods::Register<M>("ToggleTiltControl", &M::ToggleTiltControl);
  UIMethods::Register<M>("ToggleOnScreenControls", &M::ToggleOnScreenControls);
  UIMethods::Register<MenuCamera>("MouseOverRectTransform", &MenuCamera::MouseOverRectTransform);
}

}  // namespace apex
