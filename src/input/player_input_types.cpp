// Registers the player input component types for content files.
#include "input/player_input_types.h"

#include "input/input_manager.h"
#include "input/mobile_control_manager.h"
#include "input/player_control.h"
#include "input/stuck_recovery.h"
#include "input/ui_button.h"

namespace apex {

void RegisterPlayerInputTypes() {
  TypeRegistry::Register<InputManager>();
  TypeRegistry::Register<PlayerControl>();
  TypeRegistry::Register<StuckRecovery>();
  TypeRegistry::Register<mobile::UIButton>();
  TypeRegistry::Register<MobileControlManager>();
}

}  // namespace apex
