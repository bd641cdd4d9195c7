// The car model.
#include "vehicle/car_controller.h"

#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "vehicle/vehicle_math.h"
#include "vehicle/wheels.h"

namespace apex {

// These fields belong to the base class, so they are assigned in the body; a member initialiser
// list can't name them.
Car_Controller::Car_Controller() {
  engineTorque = 800;
  brakeTorque = 2000;
  boost = 100;
  brakeForce = 15000;
  downforce = 50;
  steerHelper = 0.8f;
}

void Car_Controller::Reflect(TypeBuilder<Car_Controller>& t) {
  t.Base<VehicleController>();
  t.Field("_propulsion", &Car_Controller::_propulsion)
      .Field("FL_Wheel", &Car_Controller::FL_Wheel)
      .Field("FR_Wheel", &Car_Controller::FR_Wheel)
      .Field("RL_Wheel", &Car_Controller::RL_Wheel)
      .Field("RR_Wheel", &Car_Controller::RR_Wheel)
      .Field("FL_WheelCollider", &Car_Controller::FL_WheelCollider)
      .Field("FR_WheelCollider", &Car_Controller::FR_WheelCollider)
      .Field("RL_WheelCollider", &Car_Controller::RL_WheelCollider)
      .Field("RR_WheelCollider", &Car_Controller::RR_WheelCollider)
      .Field("handbrakeTourque", &Car_Controller::handbrakeTourque)
      .Field("maxReverseSpeed", &Car_Controller::maxReverseSpeed)
      .Field("antiRollAmount", &Car_Controller::antiRollAmount)
      .Field("steeringWheel", &Car_Controller::steeringWheel);
}

// The setup steps run only when `_setup.Begin()` returns true.
void Car_Controller::OnEnable() {
  if (!_setup.Begin()) return;
  SetupRigidbody();
  SetupWheels();
  SetupGears();
  SetupAudio();
  SetupMisc();
}

void Car_Controller::SetupRigidbody() { SetupRigidbodyCommon(); }

// Fills three parallel lists in the order FL, FR, RL, RR. WheelAllignment pairs models with
// physics wheels by index and CheckForPenalty reads index 3, so the order must stay the same in
// all three.
void Car_Controller::SetupWheels() {
  wheeltransformList = {FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel};
  wheelcolliderList = {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider};
  wheelsComponent.clear();
  // A missing wheel still adds a null entry, which keeps the later wheels at their own index.
  for (const Ref<PhysicsWheel>& wheel : wheelcolliderList)
    wheelsComponent.push_back(wheel ? wheel->GetComponent<Wheels>() : nullptr);
  for (const Ref<Wheels>& wheel : wheelsComponent)
    if (wheel) wheel->SetupWheelCollider(50, 25000, 2000);
  // A drift race overwrites the configured values: no steering help, and zero traction, which
  // Traction() turns into a sideways stiffness of 1. Front drive becomes rear drive, so
  // DrivenLeft() and DrivenRight() pick the rear wheels from here on.
  RaceManager* race = RaceManager::instance.get();
  if (race && race->_raceType == RaceManager::RaceType::Drift) {
    steerHelper = 0;
    traction = 0;
    if (_propulsion == Propulsion::FWD) {
      _propulsion = Propulsion::RWD;
      Debug::Log("Setting propulsion to RWD for the drift race");
    }
  }
}

void Car_Controller::Update() {
  ShiftGears();
  WheelAllignment();
  WheelSpin();
  DriftController();
  onPenaltySurface = CheckForPenalty();
  currentSpeed = CalculateSpeed();
}

// Without control Drive() is skipped, but the limiter, downforce and anti-roll bars still act on
// the body. `velocityDir` is refreshed last, so Drive() decides about reversing from the value of
// an earlier step.
void Car_Controller::FixedUpdate() {
  if (controllable) Drive();
  SpeedLimiter();
  ApplyDownforce();
  StabilizerBars();
  velocityDir = CalculateVelocityDirection();
}

void Car_Controller::WheelAllignment() {
  if (!Presentation::enabled) return;  // the wheel models only show
  // The shorter list sets the bound, so neither index can run past its end.
  size_t count = std::min(wheeltransformList.size(), wheelcolliderList.size());
  for (size_t i = 0; i < count; ++i) {
    Transform* visual = wheeltransformList[i].get();
    PhysicsWheel* wheel = wheelcolliderList[i].get();
    if (!visual || !wheel) continue;
    Vector3 position;
    Quaternion rotation;
    wheel->GetWorldPose(position, rotation);
    visual->SetPositionAndRotation(position, rotation);
  }
}

PhysicsWheel* Car_Controller::DrivenLeft() const {
  return (_propulsion == Propulsion::FWD ? FL_WheelCollider : RL_WheelCollider).get();
}

PhysicsWheel* Car_Controller::DrivenRight() const {
  return (_propulsion == Propulsion::FWD ? FR_WheelCollider : RR_WheelCollider).get();
}

// Sets torque, brakes, grip and steering for one physics step. The torque choice uses `reversing`
// and `speedLimit` as the previous call left them, since both are decided further down. Brake()
// has to come after the torque, because braking sets the driven wheels' motor torque back to zero.
void Car_Controller::Drive() {
  PhysicsWheel* left = DrivenLeft();
  PhysicsWheel* right = DrivenRight();
  if (!rigid) return;
  if (currentSpeed <= speedLimit) {
    // In reverse the brake input acts as the throttle: at 0.5 with an engine torque of 800, each
    // driven wheel gets -400.
    float torque = reversing ? -engineTorque * brakeInput : engineTorque * motorInput;
    if (left) left->motorTorque = torque;
    if (right) right->motorTorque = torque;
  }
  Brake();
  SteerHelper();
  Traction();
  currentSteerAngle = VehicleMath::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 2);
  // An angle of 20 with steering input -0.5 gives -10; the clamp keeps the result within
  // `maxSteerAngle` on both sides.
  float steer = Mathf::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);
  if (PhysicsWheel* fl = FL_WheelCollider.get()) fl->steerAngle = steer;
  if (PhysicsWheel* fr = FR_WheelCollider.get()) fr->steerAngle = steer;
  // Holding the brake turns into reversing once `velocityDir.z` has fallen to 0.01 or less.
  // Releasing the brake returns to forward drive and the normal top speed at the next call.
  if (brakeInput > 0 && velocityDir.z <= 0.01f) {
    reversing = true;
    speedLimit = maxReverseSpeed;
  } else {
    reversing = false;
    speedLimit = topSpeed;
  }
  if (Transform* wheel = steeringWheel.get()) {
    float frontSteer = FL_WheelCollider ? FL_WheelCollider->steerAngle : 0;
    // The model follows the vehicle's rotation with a fixed 10 degree tilt and turns twice the
    // front wheel's angle the other way: 15 degrees of steer give -30.
    Quaternion target = transform()->rotation() * Quaternion::Euler(10, 0, -2 * frontSteer);
    wheel->SetRotation(Quaternion::Slerp(wheel->rotation(), target, Time::deltaTime * 5));
  }
  Boost();
  if (enableSlipstream) Slipstream();
  if (enableNitro) Nitro();
}

void Car_Controller::Brake() {
  if (!rigid) return;
  PhysicsWheel* left = DrivenLeft();
  PhysicsWheel* right = DrivenRight();
  // The foot brake applies only outside reverse and with the handbrake almost released. While
  // reversing, the brake input is the throttle, so the other branch releases all four wheels.
  if (!reversing && brakeInput > 0 && handbrakeInput < 0.1f) {
    rigid->AddForce(-transform()->forward() * brakeForce);
    for (PhysicsWheel* wheel : {left, right}) {
      if (!wheel) continue;
      wheel->brakeTorque = brakeInput * brakeTorque;
      wheel->motorTorque = 0;
    }
  } else {
    for (const Ref<PhysicsWheel>& wheel : wheelcolliderList)
      if (wheel) wheel->brakeTorque = 0;
  }
  // Comes after the branch above, whose release would otherwise wipe the handbrake torque. It acts
  // on the rear wheels whichever axle is driven: half input gives 0.5 * 6000 = 3000 on each.
  if (handbrakeInput > 0) {
    for (PhysicsWheel* wheel : {RL_WheelCollider.get(), RR_WheelCollider.get()})
      if (wheel) wheel->brakeTorque = handbrakeInput * handbrakeTourque;
  }
  CoastingDrag();
  SetBrakeLights(brakeInput > 0.3f);
}

void Car_Controller::SteerHelper() { SteerHelperStep(0.5f); }

void Car_Controller::Traction() {
  PhysicsWheel* left = DrivenLeft();
  PhysicsWheel* right = DrivenRight();
  if (!left) return;
  // The curve is read, changed and written back whole, so the right wheel also takes over the left
  // one's other friction values. The undriven axle keeps its own curve.
  WheelFrictionCurve curve = left->sidewaysFriction;
  curve.stiffness = traction + 1;
  left->sidewaysFriction = curve;
  if (right) right->sidewaysFriction = curve;
}

void Car_Controller::CutDrive() {
  if (PhysicsWheel* left = DrivenLeft()) left->motorTorque = 0;
  if (PhysicsWheel* right = DrivenRight()) right->motorTorque = 0;
}

float Car_Controller::WheelTravel(const PhysicsWheel& wheel) {
  WheelHit hit;
  if (!wheel.GetGroundHit(hit)) return 1;
  // Without travel there is no compression to compare: the wheel counts as fully extended.
  if (!(wheel.suspensionDistance > 0)) return 1;
  // The contact point's depth below the wheel's origin, less the radius, is the travel in use. A
  // depth of 0.5 with radius 0.35 and suspension distance 0.3 gives 0.15 / 0.3 = 0.5.
  float localY = wheel.transform()->InverseTransformPoint(hit.point).y;
  return (-localY - wheel.radius) / wheel.suspensionDistance;
}

void Car_Controller::AntiRollPair(PhysicsWheel* left, PhysicsWheel* right) {
  if (!left || !right || !rigid) return;
  bool leftGrounded = left->isGrounded();
  bool rightGrounded = right->isGrounded();
  // With travel 0.25 left and 0.75 right, the force is -0.5 * 8000 = -4000: the compressed left
  // side is pushed up and the extended right side down, against the roll. A wheel off the ground
  // counts as travel 1 and gets no force itself, but still shapes the force on its partner.
  float force = AntiRollForce(WheelTravel(*left), WheelTravel(*right), antiRollAmount);
  if (leftGrounded)
    rigid->AddForceAtPosition(-left->transform()->up() * force, left->transform()->position());
  if (rightGrounded)
    rigid->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
}

void Car_Controller::StabilizerBars() {
  AntiRollPair(FL_WheelCollider.get(), FR_WheelCollider.get());
  AntiRollPair(RL_WheelCollider.get(), RR_WheelCollider.get());
  PhysicsWheel* rearLeft = RL_WheelCollider.get();
  // Adds yaw in proportion to steering and throttle together, so coasting adds none. Steering 0.5
  // at full throttle gives 2500 about the car's own up axis, provided the rear-left wheel is
  // grounded and the speed is above 5.
  if (rigid && rearLeft && rearLeft->isGrounded() && currentSpeed > 5)
    rigid->AddRelativeTorque({0, steerInput * motorInput * 5000, 0});
}

void Car_Controller::DriftController() {
  auto* drift = GetComponent<DriftPointController>();
  PhysicsWheel* rearLeft = RL_WheelCollider.get();
  if (!drift || !rearLeft) return;
  WheelHit hit;
  rearLeft->GetGroundHit(hit);
  // The absolute value makes slides to either side count alike.
  drift->drifting = std::fabs(hit.sidewaysSlip) > sidewaySlipLimit;
}

bool Car_Controller::CheckForPenalty() const {
  // Index 3 is the rear-right wheel. The size check covers a call before SetupWheels() has filled
  // the list, and a null entry reads as no penalty.
  Wheels* rearRight = wheelsComponent.size() > 3 ? wheelsComponent[3].get() : nullptr;
  return rearRight && rearRight->wheelOnPenaltySurface;
}

}  // namespace apex
