// The needles follow the controller's display speed and the engine revs of its gear.
#include "vehicle/vehicle_dials.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "vehicle/vehicle_math.h"
#include "vehicle/vehicle_meshes.h"

namespace apex {
namespace {

/// Where the rev needle rests with the engine idling.
constexpr float kIdleShare = 0.1f;

}  // namespace

void VehicleDials::Reflect(TypeBuilder<VehicleDials>& t) {
  t.Field("controller", &VehicleDials::controller)
      .Field("speedNeedle", &VehicleDials::speedNeedle)
      .Field("rpmNeedle", &VehicleDials::rpmNeedle)
      .Field("followRate", &VehicleDials::followRate, {0, 100});
}

float VehicleDials::SpeedShare(float speed, float topSpeed) {
  if (!(topSpeed > 0)) return 0;
  return Mathf::Clamp01(speed / topSpeed);
}

float VehicleDials::RevShare(float speed, const std::vector<float>& gearSpeeds, int gear) {
  // The engine sound's pitch rises from 1 to 2 across a gear; the needle follows it.
  const float pitch = VehicleMath::EnginePitchTarget(speed, gearSpeeds, gear);
  return kIdleShare + (1 - kIdleShare) * Mathf::Clamp01(pitch - 1);
}

float VehicleDials::NeedleAngle(float share) {
  return Mathf::Lerp(VehicleMeshes::kDialZero, VehicleMeshes::kDialFull, Mathf::Clamp01(share));
}

void VehicleDials::Start() {
  if (Transform* n = speedNeedle.get()) _speedEulers = n->localEulerAngles();
  if (Transform* n = rpmNeedle.get()) _rpmEulers = n->localEulerAngles();
  _revsShown = kIdleShare;
}

void VehicleDials::LateUpdate() {
  const VehicleController* c = controller.get();
  if (!c) return;
  const float top = c->topspeedCache > 0 ? c->topspeedCache : c->topSpeed;
  const float follow = Mathf::Clamp01(Time::deltaTime * followRate);
  _speedShown = Mathf::Lerp(_speedShown, SpeedShare(c->currentSpeed, top), follow);
  _revsShown =
      Mathf::Lerp(_revsShown, RevShare(c->currentSpeed, c->gearSpeeds, c->currentGear), follow);
  if (Transform* n = speedNeedle.get())
    n->SetLocalEulerAngles({_speedEulers.x, _speedEulers.y, NeedleAngle(_speedShown)});
  if (Transform* n = rpmNeedle.get())
    n->SetLocalEulerAngles({_rpmEulers.x, _rpmEulers.y, NeedleAngle(_revsShown)});
}

}  // namespace apex
