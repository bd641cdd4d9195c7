// Orbit, easing and zoom of the showroom camera.
#include "menu/menu_camera.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace apex {
namespace {

// Keeps two sets of values, the current yaw, pitch and distance and the targets they ease towards.
// Update decides whether a single finger is down, and LateUpdate then moves the targets, eases and
// clamps the angles, and places the camera behind the target along its rotation.
constexpr const char* kScrollAxis = "Mouse ScrollWheel";

}  // namespace

float MenuCamera::ClampAngle(float angle, float min, float max) {
  // One turn at most is removed: 370 becomes 10, while 350 stays and is then clamped, to 80 under
  // the default pitch limits.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return Mathf::Clamp(angle, min, max);
}

void MenuCamera::OnEnable() {
  if (_enabledOnce) return;
  _enabledOnce = true;
  canOrbit = true;
  // Starting at the current distance keeps the camera from zooming on its own when first shown.
  newDistance = distance;
  velX = -4;  // the opening angle
  velY = 18;
  allowTouchOrbit = true;
}

void MenuCamera::SetValues(float xVal, float yVal) {
  velX = xVal;
  velY = yVal;
}

void MenuCamera::MouseOverRectTransform(bool isOver) { canOrbit = isOver; }

void MenuCamera::Update() { orbit = Input::touchCount() == 1; }

void MenuCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  if (canOrbit && orbit && allowTouchOrbit) {
    touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Moved) {
      velX += touch.deltaPosition.x * xSpeed * 0.02f;
      velY -= touch.deltaPosition.y * ySpeed * 0.02f;
    }
  }
  // Capped at 1 so that a frame longer than a second lands on the target instead of overshooting
  // it.
  const float ease = std::min(1.0f, Time::deltaTime);
  y += (velY - y) * ease;
  x += (velX - x) * ease;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  velY = ClampAngle(velY, yMinLimit, yMaxLimit);
  Quaternion rotation = Quaternion::Euler(y, x, 0);

  newDistance = Mathf::Clamp(newDistance, distanceMin, distanceMax);
  // Content without a scroll axis simply has no zoom.
  if (Input::HasAxis(kScrollAxis)) newDistance -= Input::GetAxis(kScrollAxis) * zoomMultiplier;
  distance += (newDistance - distance) * ease;
  transform()->SetPositionAndRotation(t->position() + rotation * Vector3{0, 0, -distance},
                                      rotation);
}

}  // namespace apex
