// The list of the player's controls for the device in use.
#include "hud/controls_help.h"

#include <string>

#include "input/control_names.h"
#include "input/input_manager.h"
#include "input/mobile_control_manager.h"
#include "race/race_manager.h"

namespace apex {

void ControlsHelp::Reflect(TypeBuilder<ControlsHelp>& t) {
  t.Field("panel", &ControlsHelp::panel)
      .Field("actions", &ControlsHelp::actions)
      .Field("controls", &ControlsHelp::controls)
      .Field("onlyBeforeStart", &ControlsHelp::onlyBeforeStart);
}

void ControlsHelp::Update() {
  // Driven by the on-screen controls: those carry their own labels and the countdown's list
  // would cover them, so only the pause panel's copy lists them.
  const MobileControlManager* touch = MobileControlManager::instance;
  const bool onScreen = touch && touch->controls();
  if (onlyBeforeStart) {
    const RaceManager* race = RaceManager::instance;
    // The countdown runs in the Racing state before the release; the starting grid comes first.
    bool counting = !onScreen && race && !race->raceStarted &&
                    race->_raceState == RaceManager::RaceState::Racing;
    if (SceneObject* p = panel.get(); p && p->activeSelf() != counting) p->SetActive(counting);
    if (!counting) return;
  }
  Write();
}

void ControlsHelp::Write() {
  std::string actionLines, controlLines;
  if (const MobileControlManager* touch = MobileControlManager::instance;
      touch && touch->controls()) {
    touch->ControlsList(actionLines, controlLines);
  } else {
    const InputManager* manager = InputManager::instance;
    if (!manager) return;
    ControlNames::ControlsList(*manager, manager->inputDevice, actionLines, controlLines);
  }
  if (UIText* a = actions.get(); a && a->text != actionLines) a->text = actionLines;
  if (UIText* c = controls.get(); c && c->text != controlLines) c->text = controlLines;
}

}  // namespace apex
