// The touch-controls panel: chooses the touch or tilt layout from the stored control type and
// registers its on-screen buttons with the input manager and their actions.
#pragma once

#include <string>

#include "input/player_control.h"
#include "platform/core/component.h"
#include "platform/core/vector2.h"
#include "platform/render/rect.h"

namespace apex {

/// On the race HUD's touch-controls panel, with the two layouts as children. The layout is
/// chosen once, when the player's controls start; the HUD shows the panel while racing.
class MobileControlManager : public Component {
  APEX_COMPONENT(MobileControlManager)

 public:
  /// The last manager created; null when the scene has none.
  static inline Ref<MobileControlManager> instance;

  /// The layout with steer buttons ("Touch").
  Ref<SceneObject> touchPanel;
  /// The layout without steer buttons ("Tilt": the device's tilt steers).
  Ref<SceneObject> tiltPanel;

  /// Where the minimap goes while the on-screen controls are shown, canvas units: the buttons
  /// fill the lower corners, so it sits at the top, `minimapLeft` from the left edge (right of
  /// the standings) and `minimapTop` below the top, square, at most `minimapSize` and ending at
  /// least `minimapMiddleGap` short of the middle, where the countdown's "GO!" shows.
  float minimapLeft = 470;
  float minimapTop = 30;
  float minimapSize = 300;
  float minimapMiddleGap = 165;

  static void Reflect(TypeBuilder<MobileControlManager>& t);

  /// Stores "MobileControlType" = "Touch" when no control type is stored yet.
  void Awake() override;

  /// Called by `control` when it starts on the mobile path: shows the layout the stored
  /// "MobileControlType" names, sets the control's `mobileSteerType` and registers the buttons.
  void UpdateControls(PlayerControl* control);
  /// Fills the input manager's `mobileInput` from the chosen layout's buttons and wires the
  /// respawn, camera and pause buttons to their actions.
  void SetMobileUiButtons();

  /// The minimap camera's viewport (shares of the screen) for a canvas of `canvasSize` units
  /// while the on-screen controls are shown.
  Rect MinimapViewport(const Vector2& canvasSize) const;
  /// While the on-screen controls drive the player, keeps the minimap where they leave room
  /// (the window's shape may change at any frame).
  void LateUpdate() override;

  /// The player's controls given by UpdateControls; null before (the race is not driven by the
  /// on-screen controls).
  PlayerControl* controls() const { return playerControl.get(); }

  /// The chosen layout's controls for the controls help: one action a line in `actions`
  /// ("Throttle") and the label of its button on the same line in `controls` ("GAS"), under an
  /// "ON SCREEN" heading; with tilt steering, "Steer" is "Tilt the device".
  void ControlsList(std::string& actions, std::string& controls) const;

 private:
  Ref<PlayerControl> playerControl;
};

}  // namespace apex
