// The prompt that offers a stuck player the respawn, naming the control that asks for it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_text.h"

namespace apex {

/// Shows `text` ("Stuck? Press R to respawn", with the respawn control of the device in use)
/// while the player's StuckRecovery offers the respawn, and empties it otherwise.
class RespawnPrompt : public Component {
  APEX_COMPONENT(RespawnPrompt)

 public:
  Ref<UIText> text;

  static void Reflect(TypeBuilder<RespawnPrompt>& t);

  void Update() override;

 private:
  Ref<SceneObject> _player;  ///< the "Player"-tagged vehicle, looked up while missing
};

}  // namespace apex
