// The touch-controls panel: layout choice, button registration and the click actions.
#include "input/mobile_control_manager.h"

#include <algorithm>
#include <vector>

#include "camera/camera_manager.h"
#include "camera/player_camera.h"
#include "hud/race_ui.h"
#include "input/input_manager.h"
#include "input/ui_button.h"
#include "platform/core/debug.h"
#include "platform/store/store.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"

namespace apex {
namespace {

// Awake seeds this key and UpdateControls reads it back. Only "Touch" and "Tilt" switch the
// layouts; any other stored value leaves both panels and the control's steer type as they were.
constexpr const char* kControlTypeKey = "MobileControlType";

// The button's object is active itself, and so is every object between it and the panel: the
// chosen layout counts even while the HUD hides the whole panel (before the race is running).
bool InChosenLayout(const SceneObject& button, const SceneObject& panel) {
  for (const SceneObject* o = &button; o && o != &panel; o = o->parentObject())
    if (!o->activeSelf()) return false;
  return true;
}

const char* ActionName(mobile::UIButton::ButtonAction action) {
  using Action = mobile::UIButton::ButtonAction;
  switch (action) {
    case Action::Accelerate:
      return "Throttle";
    case Action::Brake:
      return "Brake, reverse";
    case Action::Handbrake:
      return "Handbrake";
    case Action::SteerLeft:
      return "Steer left";
    case Action::SteerRight:
      return "Steer right";
    case Action::Nitro:
      return "Nitro";
    case Action::SwitchCamera:
      return "Camera";
    case Action::Respawn:
      return "Respawn";
    case Action::Pause:
      return "Pause";
  }
  // Each enumerator has a case, so only a value outside the enum gets here. ControlsList then
  // still writes a line, which keeps its two columns paired.
  return "";
}

}  // namespace

void MobileControlManager::Reflect(TypeBuilder<MobileControlManager>& t) {
  t.Field("touchPanel", &MobileControlManager::touchPanel)
      .Field("tiltPanel", &MobileControlManager::tiltPanel)
      .Field("minimapLeft", &MobileControlManager::minimapLeft, {0, 4000})
      .Field("minimapTop", &MobileControlManager::minimapTop, {0, 4000})
      .Field("minimapSize", &MobileControlManager::minimapSize, {50, 2000})
      .Field("minimapMiddleGap", &MobileControlManager::minimapMiddleGap, {0, 2000});
}

// The result's y counts up from the bottom edge, so the top margin and the size are both taken
// from the height. With the default fields, a 1920 x 1080 canvas gives size 300, x 470/1920 =
// 0.245 and y 750/1080 = 0.694.
Rect MobileControlManager::MinimapViewport(const Vector2& canvasSize) const {
  // Written as a negated test so that a NaN size also gives the empty rect, as zero does, before
  // any division.
  if (!(canvasSize.x > 0 && canvasSize.y > 0)) return {0, 0, 0, 0};
  // On a narrow screen the map shrinks to stay clear of the middle, down to a size still read.
  constexpr float kSmallest = 100;
  // At width 1600 the room is 800 - 165 - 470 = 165, so the map shrinks to 165. At width 1400 only
  // 65 is left and the floor of 100 wins, ending 130 short of the middle instead of 165.
  const float room = canvasSize.x * 0.5f - minimapMiddleGap - minimapLeft;
  const float size = std::max(kSmallest, std::min(minimapSize, room));
  return {minimapLeft / canvasSize.x, (canvasSize.y - minimapTop - size) / canvasSize.y,
          size / canvasSize.x, size / canvasSize.y};
}

void MobileControlManager::LateUpdate() {
  // Until UpdateControls hands over a control, the minimap camera keeps its own viewport.
  if (!playerControl) return;
  CameraManager* cameras = CameraManager::instance.get();
  Camera* minimap = cameras ? cameras->minimapCamera.get() : nullptr;
  if (!minimap) return;
  const UIRect* rect = GetComponent<UIRect>();
  const Canvas* canvas = rect ? rect->canvas() : nullptr;
  const Rect area = canvas ? canvas->canvasRect() : Canvas::DefaultCanvasRect();
  minimap->rect = MinimapViewport(area.size());
}

void MobileControlManager::Awake() {
  instance = this;
  // Seeds only a missing key, so a choice the player has already stored survives.
  if (!Store::Main().HasKey(kControlTypeKey)) Store::Main().SetString(kControlTypeKey, "Touch");
}

// The order matters: the panels are switched first because SetMobileUiButtons picks buttons by
// their active flags, and playerControl is set before it because the respawn click copies that
// reference. Call it once per manager, as each call adds the click listeners again.
void MobileControlManager::UpdateControls(PlayerControl* control) {
  const std::string type = Store::Main().GetString(kControlTypeKey);
  if (type == "Touch" || type == "Tilt") {
    bool touch = type == "Touch";
    if (SceneObject* panel = touchPanel.get()) panel->SetActive(touch);
    if (SceneObject* panel = tiltPanel.get()) panel->SetActive(!touch);
    if (control)
      control->mobileSteerType = touch ? PlayerControl::MobileSteerType::TouchSteer
                                       : PlayerControl::MobileSteerType::TiltToSteer;
  }
  playerControl = control;
  SetMobileUiButtons();
}

void MobileControlManager::ControlsList(std::string& actions, std::string& controls) const {
  actions = "ON SCREEN\n";
  // The empty line pairs with the heading, so line n of one string matches line n of the other.
  controls = "\n";
  const PlayerControl* control = playerControl.get();
  if (control && control->mobileSteerType == PlayerControl::MobileSteerType::TiltToSteer) {
    actions += "Steer\n";
    controls += "Tilt the device\n";
  }
  // Inactive objects are included because the HUD may be hiding the whole panel; InChosenLayout
  // then drops the buttons of the other layout.
  for (const mobile::UIButton* button : GetComponentsInChildren<mobile::UIButton>(true)) {
    if (!InChosenLayout(*button->gameObject(), *gameObject())) continue;
    const UIText* label = button->GetComponentInChildren<UIText>(true);
    actions += std::string(ActionName(button->buttonAction)) + "\n";
    controls += (label ? label->text : button->gameObject()->name) + "\n";
  }
}

void MobileControlManager::SetMobileUiButtons() {
  InputManager* manager = InputManager::instance;
  if (!manager) return;
  MobileInput& mi = manager->mobileInput;
  for (mobile::UIButton* button : GetComponentsInChildren<mobile::UIButton>(true)) {
    if (!InChosenLayout(*button->gameObject(), *gameObject())) continue;
    using Action = mobile::UIButton::ButtonAction;
    Action action = button->buttonAction;
    // Held controls go into mobileInput for PlayerControl to poll and then continue; the three
    // click actions break out to be wired below. If two buttons share a held action, the later one
    // found takes the slot.
    switch (action) {
      case Action::Accelerate:
        mi.accelerate = button;
        continue;
      case Action::Brake:
        mi.brake = button;
        continue;
      case Action::Handbrake:
        mi.handBrake = button;
        continue;
      case Action::SteerLeft:
        mi.steerLeft = button;
        continue;
      case Action::SteerRight:
        mi.steerRight = button;
        continue;
      case Action::Nitro:
        mi.nitro = button;
        continue;
      case Action::SwitchCamera:
      case Action::Respawn:
      case Action::Pause:
        break;
    }
    // Unqualified, this is the platform's push button, which sits beside the mobile::UIButton on
    // the same object.
    UIButton* click = button->GetComponent<UIButton>();
    if (!click) {
      Debug::LogWarning("MobileControlManager: " + button->gameObject()->name +
                        " needs a UIButton for its click");
      continue;
    }
    // Only respawn, camera and pause get this far, so the last branch is pause. It is wired only
    // if a RaceUI exists now, though the press looks up the current one.
    if (action == Action::Respawn) {
      // The listener holds a Ref copy, so a press after the vehicle is gone finds null and does
      // nothing.
      Ref<PlayerControl> control = playerControl;
      click->onClick.AddListener([control] {
        if (PlayerControl* c = control.get()) c->Respawn();
      });
    } else if (action == Action::SwitchCamera) {
      // The camera is looked up once, here; with none in the scene yet, the button gets no action.
      if (PlayerCamera* found = FindObjectOfType<PlayerCamera>()) {
        Ref<PlayerCamera> camera = found;
        click->onClick.AddListener([camera] {
          if (PlayerCamera* c = camera.get()) c->SwitchCameras();
        });
      }
    } else if (RaceUI::instance) {
      // The HUD current when the button is pressed.
      click->onClick.AddListener([] {
        if (RaceUI* hud = RaceUI::instance) hud->PauseResume();
      });
    }
  }
}

}  // namespace apex
