// Drives the player camera: a damped chase camera behind the player's vehicle, plus the fixed
// and first-person viewpoints the vehicle template marks, with look left, right and back.
#include "camera/player_camera.h"

#include "camera/camera_manager.h"
#include "camera/child_camera_position.h"
#include "input/input_manager.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "replay/replay_manager.h"

namespace apex {

namespace {

constexpr float kReverseLookBackSpeed = -2;  ///< m/s along the vehicle's forward axis
constexpr float kAutoSnapDelay = 1;          ///< seconds without orbit input
constexpr float kAutoSnapRate = 2.5f;        ///< per second

}  // namespace

void PlayerCamera::Reflect(TypeBuilder<PlayerCamera>& t) {
  t.Field("cameraMode", &PlayerCamera::cameraMode)
      .Field("target", &PlayerCamera::target)
      .Field("distance", &PlayerCamera::distance)
      .Field("height", &PlayerCamera::height)
      .Field("lookAtHeight", &PlayerCamera::lookAtHeight)
      .Field("heightDamping", &PlayerCamera::heightDamping)
      .Field("rotationDamping", &PlayerCamera::rotationDamping)
      .Field("distanceZoomSpeed", &PlayerCamera::distanceZoomSpeed)
      .Field("distanceMultiplier", &PlayerCamera::distanceMultiplier)
      .Field("distanceBasedOnVelocity", &PlayerCamera::distanceBasedOnVelocity)
      .Field("velocityDir", &PlayerCamera::velocityDir)
      .Field("lookLeft", &PlayerCamera::lookLeft)
      .Field("lookRight", &PlayerCamera::lookRight)
      .Field("lookBack", &PlayerCamera::lookBack)
      .Field("xSpeed", &PlayerCamera::xSpeed)
      .Field("ySpeed", &PlayerCamera::ySpeed)
      .Field("yMinLimit", &PlayerCamera::yMinLimit)
      .Field("yMaxLimit", &PlayerCamera::yMaxLimit)
      .Field("xMinLimit", &PlayerCamera::xMinLimit)
      .Field("xMaxLimit", &PlayerCamera::xMaxLimit)
      .Field("allowOrbit", &PlayerCamera::allowOrbit)
      .Field("autoSnapRotation", &PlayerCamera::autoSnapRotation)
      .Field("orbitX", &PlayerCamera::orbitX)
      .Field("orbitY", &PlayerCamera::orbitY);
  // Moves after every vehicle has moved in the frame.
  t.Order(ExecutionOrder::kCamera);
}

void PlayerCamera::Start() {
  index = -1;
  // Drawn first, so the other cameras of the scene draw over it.
  if (auto* camera = GetComponent<Camera>()) camera->depth = -1;
}

void PlayerCamera::Update() {
  if (!target)
    if (SceneObject* player = SceneObject::FindWithTag("Player")) target = player->transform();
  // A target set in the scene gets its body and viewpoints the same way as one found by tag.
  if (target && target != boundTarget) BindTarget();
  if (InputManager::instance) GetCameraInput();
}

void PlayerCamera::BindTarget() {
  boundTarget = target;
  rigid = target->GetComponent<Rigidbody>();
  // A new vehicle brings its own viewpoints; those of a vanished one went with it.
  fixedCamPosition.clear();
  GetFixedCameraPositions();
  if (index >= static_cast<int>(fixedCamPosition.size())) {
    index = -1;
    cameraMode = CameraMode::Chase;
  }
}

void PlayerCamera::GetFixedCameraPositions() {
  if (!target) return;
  for (Transform* t : target->GetHierarchy(true))
    if (t->GetComponent<ChildCameraPosition>()) fixedCamPosition.emplace_back(t);
}

void PlayerCamera::GetCameraInput() {
  const InputManager& m = *InputManager::instance;
  if (m.inputDevice == InputManager::InputDevice::XboxController) {
    const XboxControllerInput& xbox = m.xboxControllerInput;
    if (Input::GetButtonDown(xbox.switchCamera)) SwitchCameras();
    lookLeft = Input::GetButton(xbox.cameraLookLEFT);
    // The gamepad has no look-right or look-back control; what the keyboard left set (a
    // reversing look-back, say) must not hold the view after a device switch.
    lookRight = false;
    lookBack = false;
  } else {
    const KeyboardInput& k = m.keyboardInput;
    if (Input::GetKeyDown(k.switchCamera)) SwitchCameras();
    lookLeft = Input::GetKey(k.cameraLookLEFT);
    lookRight = Input::GetKey(k.cameraLookRIGHT);
    lookBack = (lookLeft && lookRight) || Input::GetKey(k.cameraLookBACK) ||
               velocityDir.z <= kReverseLookBackSpeed;
  }
}

void PlayerCamera::SwitchCameras() {
  ++index;
  CycleCameraPositions();
}

void PlayerCamera::CycleCameraPositions() {
  if (index >= 0 && index < static_cast<int>(fixedCamPosition.size())) {
    const Transform* viewpoint = fixedCamPosition[static_cast<size_t>(index)].get();
    const ChildCameraPosition* marker =
        viewpoint ? viewpoint->GetComponent<ChildCameraPosition>() : nullptr;
    cameraMode = marker && marker->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson
                                                                   : CameraMode::Fixed;
    return;
  }
  if (target) currentRotationAngle = target->eulerAngles().y;
  cameraMode = CameraMode::Chase;
  index = -1;
  if (ReplayManager::instance &&
      ReplayManager::instance->replayState == ReplayManager::ReplayState::Playing &&
      CameraManager::instance)
    CameraManager::instance->ActivateCinematicCamera();
}

void PlayerCamera::LateUpdate() {
  if (!target) return;
  switch (cameraMode) {
    case CameraMode::Chase:
      ChaseCamera();
      break;
    case CameraMode::Fixed:
      FixedCamera();
      break;
    case CameraMode::FirstPerson:
      FirstPersonCamera();
      break;
  }
}

void PlayerCamera::ChaseCamera() {
  const float dt = Time::deltaTime;
  Transform& self = *transform();
  const Vector3 targetPosition = target->position();
  const float targetYaw = target->eulerAngles().y;

  wantedHeight = targetPosition.y + height;
  currentHeight = self.position().y;
  currentRotationAngle = self.eulerAngles().y;
  // While a look request holds, the angle chosen at the end of the last frame stays wanted.
  if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = targetYaw;
  currentRotationAngle =
      Mathf::LerpAngle(currentRotationAngle, wantedRotationAngle, dt * rotationDamping);
  currentHeight = Mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);

  const Vector3 velocity = rigid ? rigid->velocity() : Vector3::zero();
  float wantedDistance = distance;
  if (distanceBasedOnVelocity) wantedDistance += velocity.magnitude() * distanceMultiplier;
  currentDistance = Mathf::Lerp(currentDistance, wantedDistance, distanceZoomSpeed * dt);
  currentRotation = Quaternion::Euler(0, currentRotationAngle, 0);
  velocityDir = target->InverseTransformDirection(velocity);

  // The last true request wins.
  if (lookLeft) wantedRotationAngle = targetYaw - 90;
  if (lookRight) wantedRotationAngle = targetYaw + 90;
  if (lookBack) wantedRotationAngle = targetYaw + 180;

  wantedPosition = Vector3(targetPosition.x, currentHeight, targetPosition.z);
  self.SetPosition(wantedPosition - currentRotation * Vector3::forward() * currentDistance);
  self.LookAt(targetPosition + Vector3(0, lookAtHeight, 0), Vector3::up());
}

Transform* PlayerCamera::Viewpoint() const {
  if (index < 0 || index >= static_cast<int>(fixedCamPosition.size())) return nullptr;
  return fixedCamPosition[static_cast<size_t>(index)].get();
}

void PlayerCamera::FixedCamera() {
  if (Transform* viewpoint = Viewpoint())
    transform()->SetPositionAndRotation(viewpoint->position(), viewpoint->rotation());
}

void PlayerCamera::FirstPersonCamera() {
  Transform* viewpoint = Viewpoint();
  if (!viewpoint) return;
  const float dt = Time::deltaTime;
  if (allowOrbit) {
    x += orbitX * xSpeed * dt;
    y -= orbitY * ySpeed * dt;
  }
  if (orbitX != 0 || orbitY != 0) {
    autoSnapTimer = 0;
  } else {
    autoSnapTimer += dt;
    if (autoSnapTimer >= kAutoSnapDelay && autoSnapRotation) {
      x = Mathf::Lerp(x, 0, dt * kAutoSnapRate);
      y = Mathf::Lerp(y, 0, dt * kAutoSnapRate);
    }
  }
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  x = ClampAngle(x, xMinLimit, xMaxLimit);
  // Pitch first, then yaw, in the viewpoint's own axes.
  transform()->SetPositionAndRotation(viewpoint->position(),
                                      viewpoint->rotation() * Quaternion::Euler(y, x, 0));
}

float PlayerCamera::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return Mathf::Clamp(angle, min, max);
}

}  // namespace apex
