// The list of the player's controls for the device in use.
#include "hud/controls_help.h"

#include <string>

#include "input/control_names.h"
#include "input/input_manager.h"
#include "race/race_manager.h"

namespace apex {

void ControlsHelp::Reflect(TypeBuilder<ControlsHelp>& t) {
  t.Field("panel", &ControlsHelp::panel)
      .Field("actions", &ControlsHelp::actions)
      .Field("controls", &ControlsHelp::controls)
      .Field("onlyBeforeStart", &ControlsHelp::onlyBeforeStart);
}

void ControlsHelp::Update() {
  if (onlyBeforeStart) {
    const RaceManager* race = RaceManager::instance;
    // The countdown runs in the Racing state before the release; the starting grid comes first.
    bool counting = race && !race->raceStarted &&
                    race->_raceState == RaceManager::RaceState::Racing;
    if (SceneObject* p = panel.get(); p && p->activeSelf() != counting) p->SetActive(counting);
    if (!counting) return;
  }
  Write();
}

void ControlsHelp::Write() {
  const InputManager* manager = InputManager::instance;
  if (!manager) return;
  std::string actionLines, controlLines;
  ControlNames::ControlsList(*manager, manager->inputDevice, actionLines, controlLines);
  if (UIText* a = actions.get(); a && a->text != actionLines) a->text = actionLines;
  if (UIText* c = controls.get(); c && c->text != controlLines) c->text = controlLines;
}

}  // namespace apex
