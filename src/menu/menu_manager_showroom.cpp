// The showroom: the shown vehicle, paging through vehicles and tracks, the turntable that turns
// by itself and by dragging, and the stat bars easing towards the shown vehicle's stats.
#include <algorithm>

#include "menu/menu_camera.h"
#include "menu/menu_manager.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/raycast_hit.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_event_system.h"

namespace apex {
namespace {

constexpr const char* kPressButton = "Fire1";

// Uses the named button where the input set-up defines it, otherwise the left mouse button.
// PressUp makes the same choice, so a press and its release come from one source.
bool PressDown() {
  return Input::HasAxis(kPressButton) ? Input::GetButtonDown(kPressButton)
                                      : Input::GetMouseButtonDown(0);
}

bool PressUp() {
  return Input::HasAxis(kPressButton) ? Input::GetButtonUp(kPressButton)
                                      : Input::GetMouseButtonUp(0);
}

// In C++ the remainder keeps the sign, hence the second step: for 5 entries, -1 gives -1, then 4,
// and 5 gives 0. An empty list yields 0 instead of dividing by zero.
int Wrap(int index, int count) { return count > 0 ? ((index % count) + count) % count : 0; }

}  // namespace

void MenuManager::CycleVehicles() {
  const int count = static_cast<int>(menuVehicles.size());
  Transform* previous = nullptr;
  // Stays null for an index outside the list, and the new model then keeps its own rotation.
  if (prevVehicleIndex >= 0 && prevVehicleIndex < count)
    previous = menuVehicles[static_cast<size_t>(prevVehicleIndex)].vehicle.get();
  for (int i = 0; i < count; ++i) {
    Transform* model = menuVehicles[static_cast<size_t>(i)].vehicle.get();
    if (!model) continue;
    if (i == vehicleIndex) {
      // Taking over the angle makes the turntable seem to carry on while the vehicle on it
      // changes.
      if (previous) model->SetRotation(previous->rotation());
      model->gameObject()->SetActive(true);
      FrameVehicle(*model);
      UpdateUI();
    } else {
      model->gameObject()->SetActive(false);
    }
  }
}

// Uses the longest horizontal side of any single box, not of all boxes combined, and ignores
// height. With a base of 2, 1.5 per metre and a length of 4, the distance is 8; a customize scale
// of 0.5 brings it to 4. A factor of zero or less turns framing off, and a model without boxes
// leaves the camera where it is.
void MenuManager::FrameVehicle(const Transform& model) {
  MenuCamera* camera = menuCamera.get();
  if (!camera || frameDistancePerMetre <= 0) return;
  float length = 0;
  for (BoxCollider* box : model.gameObject()->GetComponentsInChildren<BoxCollider>(true)) {
    Vector3 size = Vector3::Scale(box->size, box->transform()->lossyScale());
    // A mirrored part has a negative scale, so the sign is dropped before comparing.
    length = std::max({length, std::abs(size.x), std::abs(size.z)});
  }
  const float scale = state == State::Customize ? customizeFrameScale : 1.0f;
  if (length > 0) camera->ZoomTo((frameDistanceBase + frameDistancePerMetre * length) * scale);
}

void MenuManager::NextArrow() {
  ButtonSFX();
  if (state == State::VehicleSelect) {
    // Saved before the index moves, because CycleVehicles copies the rotation from this vehicle.
    prevVehicleIndex = vehicleIndex;
    vehicleIndex = Wrap(vehicleIndex + 1, static_cast<int>(menuVehicles.size()));
    CycleVehicles();
  } else if (state == State::TrackSelect) {
    trackIndex = Wrap(trackIndex + 1, static_cast<int>(menuTracks.size()));
    UpdateUI();
  }
}

void MenuManager::PreviousArrow() {
  ButtonSFX();
  if (state == State::VehicleSelect) {
    prevVehicleIndex = vehicleIndex;
    vehicleIndex = Wrap(vehicleIndex - 1, static_cast<int>(menuVehicles.size()));
    CycleVehicles();
  } else if (state == State::TrackSelect) {
    trackIndex = Wrap(trackIndex - 1, static_cast<int>(menuTracks.size()));
    UpdateUI();
  }
}

void MenuManager::LerpStats() {
  const MenuVehicle* v = ShownVehicle();
  if (!v) return;
  // Capped at 1 so that a long frame lands on the target instead of overshooting. At 0.02 s the
  // step is 0.06, which moves a bar from 0.5 towards 1.0 to 0.53.
  const float step = std::min(1.0f, 3 * Time::deltaTime);
  auto ease = [step](const Ref<UIImage>& bar, float stat) {
    if (UIImage* image = bar.get()) image->fillAmount += (stat - image->fillAmount) * step;
  };
  ease(speed, v->speed);
  ease(accel, v->acceleration);
  ease(handling, v->handling);
  ease(braking, v->braking);
}

void MenuManager::RotateVehicle() {
  MenuVehicle* v = ShownVehicle();
  Transform* model = v ? v->vehicle.get() : nullptr;
  if (!model) return;
  if (autoRotateVehicles) model->Rotate(Vector3::up(), rotateSpeed * Time::deltaTime * rotateDir);
  if (rotateVehicleByDrag) {
    const Vector3 pointer = Input::mousePosition();
    if (PressDown()) {
      // A press on the UI belongs to the widgets, not to the showroom.
      _pressOnUI = UIEventSystem::pointerOverUI();
      Camera* camera = Camera::main();
      RaycastHit hit;
      if (!_pressOnUI && camera) {
        Ray ray = camera->ScreenPointToRay(pointer);
        if (Physics::Raycast(ray.origin, ray.direction, hit, camera->farClipPlane)) {
          Transform* hitObject = hit.collider ? hit.collider->transform() : nullptr;
          // The collider hit may sit on a part of the model, so the whole hierarchy counts as the
          // vehicle.
          if (hitObject && hitObject->IsChildOf(model)) {
            raycastTarget = true;
            // The turntable rests while the vehicle is held; _autoRotate keeps the setting that
            // release restores.
            autoRotateVehicles = false;
          } else {
            raycastTarget = false;
            autoRotateVehicles = _autoRotate;
          }
        }
      }
    } else if (PressUp()) {
      if (raycastTarget) {
        // The side of the screen where the press ends sets the turning direction: x = 300 of 1000
        // gives 0.3 and direction 1, while 700 gives -1. The lower bound of 1 avoids dividing by
        // zero.
        const float viewportX = pointer.x / static_cast<float>(std::max(1, Screen::width));
        rotateDir = viewportX < 0.5f ? 1.0f : -1.0f;
      }
      autoRotateVehicles = _autoRotate;
      raycastTarget = false;
      _pressOnUI = false;
    } else if (raycastTarget && Input::touchCount() > 0) {
      Touch touch = Input::GetTouch(0);
      // Only touch movement turns the model by hand, with the sign reversed: 30 pixels to the
      // right rotate it by -30.
      if (touch.phase == TouchPhase::Moved) model->Rotate(Vector3::up(), -touch.deltaPosition.x);
    }
  }
  // The camera orbits on drags that start on the open showroom, not on the vehicle or the UI.
  if (MenuCamera* camera = menuCamera.get())
    camera->MouseOverRectTransform(!raycastTarget && !_pressOnUI);
}

}  // namespace apex
