// Registers the race HUD component types and the HUD methods buttons can be bound to.
#include "hud/hud_types.h"

#include "hud/controls_help.h"
#include "hud/framerate_counter.h"
#include "hud/race_ui.h"
#include "hud/racer_name.h"
#include "hud/racer_pointer.h"
#include "hud/racer_table_scroll.h"
#include "hud/respawn_prompt.h"
#include "hud/text_alpha.h"
#include "hud/waypoint_arrow.h"
#include "platform/core/type_info.h"
#include "platform/ui/ui_methods.h"
#include "platform/ui/ui_types.h"

namespace apex {

// Fills the type registry with the HUD's components and gives the RaceUI methods that buttons call
// a text name each. The widget types go in first, then the components, then the methods. A new HUD
// component or button method needs its line here before content can refer to it.
void RegisterHudTypes() {
  RegisterUiTypes();
  TypeRegistry::Register<RaceUI>();
  TypeRegistry::Register<FramerateCounter>();
  TypeRegistry::Register<ControlsHelp>();
  TypeRegistry::Register<RespawnPrompt>();
  TypeRegistry::Register<RacerName>();
  TypeRegistry::Register<RacerPointer>();
  TypeRegistry::Register<RacerTableScroll>();
  TypeRegistry::Register<WaypointArrow>();
  TypeRegistry::Register<TextAlpha>();
  // The string is what a button's binding names, so it is independent of the C++ name and changing
  // it breaks content that uses it.
  UIMethods::Register<RaceUI>("StartCountDown", &RaceUI::StartCountDown);
  UIMethods::Register<RaceUI>("PauseResume", &RaceUI::PauseResume);
  UIMethods::Register<RaceUI>("Restart", &RaceUI::Restart);
  UIMethods::Register<RaceUI>("Exit", &RaceUI::Exit);
  UIMethods::Register<RaceUI>("SetFinishedText", &RaceUI::SetFinishedText);
  UIMethods::Register<RaceUI>("ViewReplay", &RaceUI::ViewReplay);
  UIMethods::Register<RaceUI>("PauseReplay", &RaceUI::PauseReplay);
  UIMethods::Register<RaceUI>("AdjustPlaybackSpeed", &RaceUI::AdjustPlaybackSpeed);
  UIMethods::Register<RaceUI>("RestartReplay", &RaceUI::RestartReplay);
  UIMethods::Register<RaceUI>("ExitReplay", &RaceUI::ExitReplay);
  // Spelled as the method is; a binding has to use the same letters.
  UIMethods::Register<RaceUI>("SwicthBetweenReplayCameras", &RaceUI::SwicthBetweenReplayCameras);
}

}  // namespace apex
