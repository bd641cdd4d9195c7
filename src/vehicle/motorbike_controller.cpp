// The motorbike model.
#include "vehicle/motorbike_controller.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"
#include "vehicle/vehicle_math.h"
#include "vehicle/wheels.h"

namespace apex {

// Runs a two-wheeled vehicle in two loops. Update handles gears, slip effects, wheel visuals and
// the speed reading; FixedUpdate turns input into forces, then limits speed, presses the body down
// and leans the chassis. currentSpeed is measured in Update and read by the physics steps, while
// velocityDir is stored at the end of a tick for the next tick's reverse and coasting decisions.
// OnEnable must have filled the wheel lists and found the rigidbody first, since the shared
// base-class steps work from them.
void Motorbike_Controller::Reflect(TypeBuilder<Motorbike_Controller>& t) {
  t.Base<VehicleController>();
  t.Field("frontWheelTransform", &Motorbike_Controller::frontWheelTransform)
      .Field("rearWheelTransform", &Motorbike_Controller::rearWheelTransform)
      .Field("frontWheelCollider", &Motorbike_Controller::frontWheelCollider)
      .Field("rearWheelCollider", &Motorbike_Controller::rearWheelCollider)
      .Field("leanAmount", &Motorbike_Controller::leanAmount)
      .Field("maxLeanAngle", &Motorbike_Controller::maxLeanAngle)
      .Field("leanDamping", &Motorbike_Controller::leanDamping)
      .Field("chassis", &Motorbike_Controller::chassis)
      .Field("handlebars", &Motorbike_Controller::handlebars);
}

void Motorbike_Controller::OnEnable() {
  // A disable and re-enable does not repeat the setup, so gear, speed limit and nitro state
  // survive it.
  if (!_setup.Begin()) return;
  SetupRigidbody();
  SetupWheels();
  SetupGears();
  SetupAudio();
  SetupMisc();
}

void Motorbike_Controller::SetupRigidbody() {
  SetupRigidbodyCommon();
  if (!rigid) return;
  // Roll is faked by leaning the chassis model; the body itself never rolls.
  rigid->SetConstraints(RigidbodyConstraints::FreezeRotationZ);
  // Caps how fast the body can turn, and so the yaw rate that LeanChassis reads.
  rigid->SetMaxAngularVelocity(2);
}

void Motorbike_Controller::SetupWheels() {
  // The three lists share one index per wheel, front first, then rear. A missing wheel is pushed
  // as null rather than left out, so the indexes stay aligned.
  wheeltransformList.clear();
  wheelcolliderList.clear();
  wheelsComponent.clear();
  wheeltransformList.push_back(frontWheelTransform);
  wheelcolliderList.push_back(frontWheelCollider);
  wheelsComponent.push_back(frontWheelCollider ? frontWheelCollider->GetComponent<Wheels>()
                                               : nullptr);
  wheeltransformList.push_back(rearWheelTransform);
  wheelcolliderList.push_back(rearWheelCollider);
  wheelsComponent.push_back(rearWheelCollider ? rearWheelCollider->GetComponent<Wheels>()
                                              : nullptr);
  for (const Ref<Wheels>& wheel : wheelsComponent)
    if (wheel) wheel->SetupWheelCollider(150, 60000, 4500);
}

void Motorbike_Controller::Update() {
  // Runs before the new speed is taken below, so gear choice and engine pitch use the previous
  // frame's currentSpeed.
  ShiftGears();
  WheelSpin();
  WheelAllignment();
  currentSpeed = CalculateSpeed();
}

void Motorbike_Controller::FixedUpdate() {
  // An uncontrolled bike skips only the input step; limiter, downforce and lean still run.
  if (controllable) Ride();
  SpeedLimiter();
  WheelAllignment();
  ApplyDownforce();
  LeanChassis();
  // Kept last: the next Ride reads this value to choose between braking and reversing.
  velocityDir = CalculateVelocityDirection();
}

void Motorbike_Controller::WheelAllignment() {
  if (!Presentation::enabled) return;  // the wheel models and handlebars only show
  float dt = Time::deltaTime;
  size_t count = std::min(wheeltransformList.size(), wheelcolliderList.size());
  for (size_t i = 0; i < count; ++i) {
    Transform* visual = wheeltransformList[i].get();
    PhysicsWheel* wheel = wheelcolliderList[i].get();
    // Converts revolutions per minute to degrees for this step: 600 rpm is 10 turns a second, so
    // 3600 degrees, and 72 degrees over 0.02 s.
    if (visual && wheel) visual->Rotate(Vector3(wheel->rpm() / 60 * 360 * dt, 0, 0), Space::Self);
  }
  PhysicsWheel* front = frontWheelCollider.get();
  if (!front) return;
  if (Transform* visual = frontWheelTransform.get()) {
    Vector3 angles = visual->localEulerAngles();
    // Subtracting z keeps the steering right when the spinning wheel's angles read back with a
    // half turn in z: steering 20 with z at 180 gives a yaw of -160, which is the same heading.
    visual->SetLocalEulerAngles({angles.x, front->steerAngle - angles.z, angles.z});
  }
  if (SceneObject* bars = handlebars.get())
    bars->transform()->SetRotation(front->transform()->rotation() *
                                   Quaternion::Euler(0, front->steerAngle, 0));
}

void Motorbike_Controller::Ride() {
  PhysicsWheel* front = frontWheelCollider.get();
  PhysicsWheel* rear = rearWheelCollider.get();
  if (!front || !rear || !rigid) return;
  // Above the limit the torque is not written here; SpeedLimiter cuts it later in the same tick.
  // In reverse the brake input acts as the throttle, with the sign turned round.
  if (currentSpeed <= speedLimit)
    rear->motorTorque = reversing ? -engineTorque * brakeInput : engineTorque * motorInput;
  currentSteerAngle = VehicleMath::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 3);
  // The clamp holds the wheel within maxSteerAngle even if the input goes beyond -1..1.
  front->steerAngle = Mathf::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);
  // Must follow the torque line above, because braking sets the rear motor torque back to zero.
  Brake();
  SteerHelper();
  Traction();
  // Takes effect on the next tick's torque: holding the brake at rest brakes once, then reverses.
  if (brakeInput > 0 && velocityDir.z <= 0.01f) {
    reversing = true;
    speedLimit = 10;
  } else {
    reversing = false;
    // Nitro may change topSpeed at the end of this method, so the limiter sees a nitro change one
    // tick later.
    speedLimit = topSpeed;
  }
  Boost();
  if (enableSlipstream) Slipstream();
  if (enableNitro) Nitro();
}

void Motorbike_Controller::Brake() {
  PhysicsWheel* front = frontWheelCollider.get();
  PhysicsWheel* rear = rearWheelCollider.get();
  if (!front || !rear || !rigid) return;
  // While reversing, brake input means drive, so the other branch releases both wheels.
  if (!reversing && brakeInput > 0) {
    // The body force is not scaled by the input; only the wheel's brake torque is.
    rigid->AddForce(-transform()->forward() * brakeForce);
    rear->brakeTorque = brakeInput * brakeTorque;
    rear->motorTorque = 0;
  } else {
    front->brakeTorque = 0;
    rear->brakeTorque = 0;
  }
  CoastingDrag();
  // The lights follow the brake input as the car's do (above 0.3).
  SetBrakeLights(brakeInput > 0.3f);
}

void Motorbike_Controller::SteerHelper() { SteerHelperStep(1); }

void Motorbike_Controller::Traction() {
  // The offset keeps stiffness at 1 when traction is 0.
  if (PhysicsWheel* rear = rearWheelCollider.get()) rear->sidewaysFriction.stiffness = traction + 1;
}

void Motorbike_Controller::CutDrive() {
  if (PhysicsWheel* rear = rearWheelCollider.get()) rear->motorTorque = 0;
}

void Motorbike_Controller::LeanChassis() {
  SceneObject* model = chassis.get();
  if (!model || !rigid) return;
  if (ReplayManager::instance &&
      ReplayManager::instance->replayState == ReplayManager::ReplayState::Playing)
    return;
  if (auto* ghost = GetComponent<GhostVehicle>(); ghost && ghost->play) return;
  Transform* body = transform();
  // Flips the lean when rolling backwards, so the same yaw rate tilts the model the other way.
  float sign = body->InverseTransformDirection(rigid->velocity()).z > 0 ? -1.0f : 1.0f;
  float yawRate = Vector3::Dot(rigid->angularVelocity(), body->up());
  float dt = Time::deltaTime;
  // Moves a share of the remaining gap each tick. Going forward at 0.5 rad/s the target is 60 *
  // -0.5 = -30; with dt 0.02 and damping 2.5 the share is 0.05, so the first step from 0 is -1.5.
  // Clamp01 stops a long tick from overshooting.
  lean += (leanAmount * sign * yawRate - lean) * Mathf::Clamp01(dt * leanDamping);
  // Limits the stored value itself, so no excess lean has to unwind when the turn ends.
  lean = Mathf::Clamp(lean, -maxLeanAngle, maxLeanAngle);
  if (Presentation::enabled) {
    Transform* chassisTransform = model->transform();
    chassisTransform->SetLocalEulerAngles({0, chassisTransform->localEulerAngles().y, lean});
  }
  // Levelled through the body, not the transform: moving the transform would make the world
  // re-measure the body's colliders. The roll is locked, so what is left is rounding; a
  // hundredth of a degree is let be.
  Vector3 angles = rigid->rotation().eulerAngles();
  // Angles just below 360 are small negative rolls: 359.995 counts as 0.005 and is left.
  if (std::min(angles.z, 360 - angles.z) > 0.01f)
    rigid->MoveRotation(Quaternion::Euler(angles.x, angles.y, 0));
  // Setting an unchanged centre of mass would still make the wheels re-split the body's mass.
  Vector3 scaledCenter = Vector3::Scale(centerOfMass, body->localScale());
  if (rigid->centerOfMass() != scaledCenter) rigid->SetCenterOfMass(scaledCenter);
}

}  // namespace apex
