// The prompt that offers a stuck player the respawn.
#include "hud/respawn_prompt.h"

#include <string>

#include "input/control_names.h"
#include "input/input_manager.h"
#include "input/stuck_recovery.h"

namespace apex {

// Each frame works out the prompt that fits the player's present state and writes it to the text
// widget only when it differs from what is there.
void RespawnPrompt::Reflect(TypeBuilder<RespawnPrompt>& t) { t.Field("text", &RespawnPrompt::text); }

void RespawnPrompt::Update() {
  UIText* shown = text.get();
  if (!shown) return;
  if (!_player) _player = SceneObject::FindWithTag("Player");
  const SceneObject* player = _player.get();
  const StuckRecovery* stuck = player ? player->GetComponent<StuckRecovery>() : nullptr;
  const InputManager* manager = InputManager::instance;
  // Stays empty unless every condition below holds, and writing the empty string is what clears
  // the prompt.
  std::string want;
  if (stuck && stuck->isActiveAndEnabled() && stuck->offered && manager)
    want = "Stuck? Press " + ControlNames::RespawnControl(*manager, manager->inputDevice) +
           " to respawn";
  if (shown->text != want) shown->text = want;
}

}  // namespace apex
