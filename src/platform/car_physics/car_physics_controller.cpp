// A small four-wheeled car of the car-physics package.
#include "platform/car_physics/car_physics_controller.h"

#include <cmath>

#include "platform/car_physics/car_physics_settings.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"

namespace apex {

namespace {
// Share of the drive left at `speed` for a limit: full up to 90 % of it, fading to none at the
// limit, so the car settles at its limit instead of overshooting on spinning wheels.
float LimitTaper(float speed, float limit) {
  if (!(limit > 0)) return 0;
  return Mathf::Clamp01((limit - speed) / (0.1f * limit));
}
}  // namespace

void CarPhysicsController::Reflect(TypeBuilder<CarPhysicsController>& t) {
  t.Field("canControl", &CarPhysicsController::canControl)
      .Field("externalControl", &CarPhysicsController::externalControl)
      .Field("frontLeftWheel", &CarPhysicsController::frontLeftWheel)
      .Field("frontRightWheel", &CarPhysicsController::frontRightWheel)
      .Field("rearLeftWheel", &CarPhysicsController::rearLeftWheel)
      .Field("rearRightWheel", &CarPhysicsController::rearRightWheel)
      .Field("frontLeftVisual", &CarPhysicsController::frontLeftVisual)
      .Field("frontRightVisual", &CarPhysicsController::frontRightVisual)
      .Field("rearLeftVisual", &CarPhysicsController::rearLeftVisual)
      .Field("rearRightVisual", &CarPhysicsController::rearRightVisual)
      .Field("maxSpeed", &CarPhysicsController::maxSpeed)
      .Field("maxReverseSpeed", &CarPhysicsController::maxReverseSpeed)
      .Field("motorTorque", &CarPhysicsController::motorTorque)
      .Field("brakeTorque", &CarPhysicsController::brakeTorque)
      .Field("handbrakeTorque", &CarPhysicsController::handbrakeTorque)
      .Field("maxSteerAngle", &CarPhysicsController::maxSteerAngle)
      .Field("gearCount", &CarPhysicsController::gearCount)
      .Field("centerOfMass", &CarPhysicsController::centerOfMass);
  // Drivers write inputs before vehicle controllers act on them (the game's kVehicle order).
  t.Order(ExecutionOrder::kVehicle);
}

void CarPhysicsController::Awake() {
  _body = GetComponent<Rigidbody>();
  if (Rigidbody* body = _body.get()) body->SetCenterOfMass(centerOfMass);
}

void CarPhysicsController::ReadDevices() {
  float vertical = Input::GetAxis("Vertical");
  throttleInput = Mathf::Clamp01(vertical);
  brakeInput = Mathf::Clamp01(-vertical);
  steerInput = Mathf::Clamp(Input::GetAxis("Horizontal"), -1.0f, 1.0f);
  handbrakeInput = Input::GetButton("Jump") ? 1.0f : 0.0f;
}

void CarPhysicsController::Update() {
  if (!externalControl && canControl) ReadDevices();
  Rigidbody* body = _body.get();
  _speed = body ? body->velocity().magnitude() * CarPhysicsSettings::SpeedFactor() : 0;
  if (_reversing) {
    _gear = -1;
  } else if (_speed < 1 || gearCount <= 0 || !(maxSpeed > 0)) {
    _gear = _speed < 1 ? 0 : 1;
  } else {
    int gear = 1 + static_cast<int>(_speed / maxSpeed * static_cast<float>(gearCount));
    _gear = Mathf::Clamp(gear, 1, gearCount);
  }
  PlaceVisual(frontLeftWheel.get(), frontLeftVisual.get());
  PlaceVisual(frontRightWheel.get(), frontRightVisual.get());
  PlaceVisual(rearLeftWheel.get(), rearLeftVisual.get());
  PlaceVisual(rearRightWheel.get(), rearRightVisual.get());
}

void CarPhysicsController::PlaceVisual(PhysicsWheel* wheel, Transform* visual) {
  if (!wheel || !visual) return;
  Vector3 position;
  Quaternion rotation;
  wheel->GetWorldPose(position, rotation);
  visual->SetPositionAndRotation(position, rotation);
}

void CarPhysicsController::SetWheel(PhysicsWheel* wheel, float motor, float brake, float steer) {
  if (!wheel) return;
  wheel->motorTorque = motor;
  wheel->brakeTorque = brake;
  wheel->steerAngle = steer;
}

void CarPhysicsController::FixedUpdate() {
  Rigidbody* body = _body.get();
  if (!body) return;
  if (!canControl) {
    // Held: no drive, every wheel braked, wheels straight.
    _braking = true;
    _reversing = false;
    for (PhysicsWheel* wheel :
         {frontLeftWheel.get(), frontRightWheel.get(), rearLeftWheel.get(), rearRightWheel.get()})
      SetWheel(wheel, 0, brakeTorque, 0);
    return;
  }
  float factor = CarPhysicsSettings::SpeedFactor();
  float forwardSpeed = Vector3::Dot(body->velocity(), transform()->forward()) * factor;
  float throttle = Mathf::Clamp01(throttleInput);
  float brake = Mathf::Clamp01(brakeInput);
  // The brake input turns into reverse once the car has stopped (or already rolls backwards).
  _reversing = brake > 0 && throttle == 0 && forwardSpeed < 1;
  float motor = 0, wheelBrake = 0;
  if (_reversing) {
    motor = -motorTorque * brake * LimitTaper(-forwardSpeed, maxReverseSpeed);
  } else {
    motor = motorTorque * throttle * LimitTaper(forwardSpeed, maxSpeed);
    wheelBrake = brakeTorque * brake;
  }
  // Traction control: while a driven wheel's tread runs well ahead of the ground, drive is cut
  // back, so a spinning wheel cannot store speed and carry the car past its limits.
  if (PhysicsWheel* rear = rearLeftWheel.get()) {
    float tread = std::fabs(rear->rpm()) * (2 * Mathf::PI / 60) * rear->radius;
    float ground = std::fabs(forwardSpeed) / factor;
    if (tread > ground * 1.25f + 1.5f) motor *= 0.25f;
  }
  _braking = wheelBrake > 0;
  float t = maxSpeed > 0 ? Mathf::Clamp01(std::fabs(forwardSpeed) / maxSpeed) : 0;
  float steer =
      Mathf::Clamp(steerInput, -1.0f, 1.0f) * Mathf::Lerp(maxSteerAngle, maxSteerAngle * 0.5f, t);
  float rearBrake = std::max(wheelBrake, handbrakeTorque * Mathf::Clamp01(handbrakeInput));
  SetWheel(frontLeftWheel.get(), 0, wheelBrake, steer);
  SetWheel(frontRightWheel.get(), 0, wheelBrake, steer);
  SetWheel(rearLeftWheel.get(), motor, rearBrake, 0);
  SetWheel(rearRightWheel.get(), motor, rearBrake, 0);
}

}  // namespace apex
