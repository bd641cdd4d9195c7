// The touch-controls panel as the player's controls call it; the full component comes with the
// touch controls.
#pragma once

#include "platform/core/component.h"

namespace apex {

class PlayerControl;

/// Chooses the touch or tilt layout from the stored control type and registers its buttons with
/// the input manager.
class MobileControlManager : public Component {
 public:
  /// The last manager created; null when the scene has none.
  static inline Ref<MobileControlManager> instance;

  /// Called by `control` when it starts on the mobile path: shows the chosen layout, sets the
  /// control's `mobileSteerType` and fills the input manager's `mobileInput`.
  virtual void UpdateControls(PlayerControl* control) = 0;
};

}  // namespace apex
