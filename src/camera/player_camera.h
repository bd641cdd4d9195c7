// Drives the player camera: a damped chase camera behind the player's vehicle, plus the fixed
// and first-person viewpoints the vehicle template marks, with look left, right and back.
#pragma once

#include <vector>

#include "camera/camera_mode.h"
#include "platform/core/component.h"

namespace apex {

class Rigidbody;

/// On the player camera's object. Finds the "Player"-tagged vehicle on the first frame tick it
/// exists (unless `target` is set) and collects its ChildCameraPosition viewpoints then. Reads the
/// switch and look controls each frame tick and moves the camera each late frame tick. Distances in
/// metres, angles in degrees, damping rates per second of scaled time.
class PlayerCamera : public Component {
  APEX_COMPONENT(PlayerCamera)

 public:
  CameraMode cameraMode = CameraMode::Chase;
  Ref<Transform> target;  ///< the followed vehicle; found by tag when unset
  float distance = 5;     ///< chase distance behind the target
  float height = 1.5f;    ///< chase height above the target's origin
  float lookAtHeight = 0.5f;
  float heightDamping = 5;
  float rotationDamping = 2.5f;
  float distanceZoomSpeed = 5;
  float distanceMultiplier = 0.05f;  ///< extra distance per m/s of the target's speed
  bool distanceBasedOnVelocity = true;
  /// The target's velocity in the target's own axes, m/s, updated by the chase mode.
  Vector3 velocityDir;
  bool lookLeft = false, lookRight = false, lookBack = false;  ///< set from input each frame
  float xSpeed = 100, ySpeed = 100;  ///< first-person orbit, degrees per second per unit of input
  float yMinLimit = -20, yMaxLimit = 30;  ///< first-person pitch limits
  float xMinLimit = -60, xMaxLimit = 60;  ///< first-person yaw limits
  bool allowOrbit = true;
  /// The first-person view eases back to straight ahead after a second without orbit input.
  bool autoSnapRotation = true;
  float orbitX = 0, orbitY = 0;  ///< first-person orbit input (yaw rate, pitch rate), -1..1

  static void Reflect(TypeBuilder<PlayerCamera>& t);

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  /// Next viewpoint: chase → each viewpoint in turn → chase (in a replay: → cinematic camera).
  void SwitchCameras();
  /// Applies `index` (already advanced by the caller): a viewpoint, or back to the chase camera.
  void CycleCameraPositions();
  void GetCameraInput();
  /// Appends every transform of the target's hierarchy (target first, hierarchy order) that
  /// carries a ChildCameraPosition.
  void GetFixedCameraPositions();
  void ChaseCamera();
  void FixedCamera();
  void FirstPersonCamera();
  /// Wraps an angle below -360 or above 360 once, then clamps it to min..max.
  static float ClampAngle(float angle, float min, float max);

  /// The selected viewpoint, -1 for the chase camera.
  int viewpointIndex() const { return index; }
  const std::vector<Ref<Transform>>& viewpoints() const { return fixedCamPosition; }
  /// The chase distance now (it follows the wanted distance at `distanceZoomSpeed`).
  float chaseDistance() const { return currentDistance; }
  /// First-person yaw and pitch offsets now.
  float orbitYaw() const { return x; }
  float orbitPitch() const { return y; }

 private:
  /// The viewpoint at `index`, or null when there is none (e.g. its vehicle was destroyed).
  Transform* Viewpoint() const;
  /// Takes the target's rigid body and viewpoints.
  void BindTarget();

  Ref<Rigidbody> rigid;
  Ref<Transform> boundTarget;  ///< the target whose body and viewpoints are held
  float currentDistance = 0;
  float wantedRotationAngle = 0;
  float wantedHeight = 0;
  float currentRotationAngle = 45;
  float currentHeight = 0;
  Quaternion currentRotation;
  Vector3 wantedPosition;
  float x = 0, y = 0;
  float autoSnapTimer = 0;
  std::vector<Ref<Transform>> fixedCamPosition;
  int index = -1;
};

}  // namespace apex
