// The list of the player's controls for the device in use, shown while the countdown runs (and
// wherever a panel keeps it, such as the pause panel).
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_text.h"

namespace apex {

/// Writes the controls of the active device (keyboard or controller, as the InputManager has
/// it) into two text columns, actions and their keys or buttons, every frame it is shown. With
/// `onlyBeforeStart` it shows `panel` from the start of the countdown until the racers are
/// released and hides it after; otherwise it is shown whenever its object is (the pause panel's
/// copy). When the race is driven by the on-screen controls it lists those (their actions and
/// button labels) on the pause panel, and the countdown's copy stays hidden.
class ControlsHelp : public Component {
  APEX_COMPONENT(ControlsHelp)

 public:
  Ref<SceneObject> panel;  ///< shown and hidden as a whole; empty: the texts alone
  Ref<UIText> actions;     ///< "Throttle", "Steer", ... one a line
  Ref<UIText> controls;    ///< their keys or buttons, line by line
  bool onlyBeforeStart = true;

  static void Reflect(TypeBuilder<ControlsHelp>& t);

  void Update() override;

 private:
  void Write();
};

}  // namespace apex
