// The showroom display animation of a vehicle's lights, needles, wheels and read-outs.
#include "vehicle/car_components.h"

#include <cmath>
#include <string>

#include "platform/core/mathf.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace apex {
namespace {

/// Each Euler angle moved separately towards its target by `t`.
Vector3 LerpEach(const Vector3& a, const Vector3& b, float t) {
  return {Mathf::Lerp(a.x, b.x, t), Mathf::Lerp(a.y, b.y, t), Mathf::Lerp(a.z, b.z, t)};
}

}  // namespace

void CarComponents::Reflect(TypeBuilder<CarComponents>& t) {
  t.Field("blink", &CarComponents::blink)
      .Field("frontLightsOn", &CarComponents::frontLightsOn)
      .Field("brakeEffectsOn", &CarComponents::brakeEffectsOn)
      .Field("brakeEffects", &CarComponents::brakeEffects)
      .Field("frontLightEffects", &CarComponents::frontLightEffects)
      .Field("reverseEffect", &CarComponents::reverseEffect)
      .Field("SpeedNeedle", &CarComponents::SpeedNeedle)
      .Field("SpeedNeedleRotateRange", &CarComponents::SpeedNeedleRotateRange)
      .Field("RpmNeedle", &CarComponents::RpmNeedle)
      .Field("RpmNeedleRotateRange", &CarComponents::RpmNeedleRotateRange)
      .Field("_NeedleSmoothing", &CarComponents::_NeedleSmoothing)
      .Field("steeringWheel", &CarComponents::steeringWheel)
      .Field("wheel_FR", &CarComponents::wheel_FR)
      .Field("wheel_FL", &CarComponents::wheel_FL)
      .Field("txtSpeed", &CarComponents::txtSpeed)
      .Field("txtRPM", &CarComponents::txtRPM)
      .Field("sliderRPM", &CarComponents::sliderRPM);
}

void CarComponents::OnEnable() {
  if (!_enabledOnce) {
    _enabledOnce = true;
    blink = frontLightsOn = brakeEffectsOn = true;
    if (Transform* n = SpeedNeedle.get()) SpeedEulers = n->localEulerAngles();
    if (Transform* n = RpmNeedle.get()) RpmdEulers = n->localEulerAngles();
  }
  // Hiding the model (a showroom paging to another vehicle) ends its routines; the lamps blink
  // on from where they were once it is shown again.
  if (!Runtime::Get().RoutineRunning(_lightRoutine.id)) _lightRoutine = StartRoutine(LightRoutine(2));
}

Routine CarComponents::LightRoutine(float seconds) {
  while (true) {
    co_await WaitForSeconds(seconds);
    frontLightsOn = !frontLightsOn;
    brakeEffectsOn = !brakeEffectsOn;
  }
}

void CarComponents::Update() {
  const float dt = Time::deltaTime;
  if (blink) {
    // Each light group is optional: a model without one still sweeps its needles.
    if (SceneObject* front = frontLightEffects.get()) front->SetActive(frontLightsOn);
    _rotateNeedles += frontLightsOn ? dt : -dt;
    if (SceneObject* brake = brakeEffects.get()) brake->SetActive(brakeEffectsOn);
  }
  const float follow = Mathf::Clamp01(dt * _NeedleSmoothing);
  const float sweep = Mathf::Clamp01(_rotateNeedles);
  if (Transform* n = SpeedNeedle.get()) {
    float z = Mathf::Lerp(SpeedNeedleRotateRange.x, SpeedNeedleRotateRange.y, sweep);
    n->SetLocalEulerAngles(LerpEach(n->localEulerAngles(), {SpeedEulers.x, SpeedEulers.y, z},
                                    follow));
  }
  if (Transform* n = RpmNeedle.get()) {
    float z = Mathf::Lerp(RpmNeedleRotateRange.x, RpmNeedleRotateRange.y, sweep);
    n->SetLocalEulerAngles(LerpEach(n->localEulerAngles(), {RpmdEulers.x, RpmdEulers.y, z},
                                    follow));
  }
  if (Transform* wheel = steeringWheel.get()) {
    const float turn = dt * 2.5f;
    Vector3 w = wheel->localEulerAngles();
    wheel->SetLocalRotation(Quaternion::Slerp(wheel->localRotation(),
                                              Quaternion::Euler(w.x, w.y, _rotateNeedles * 15),
                                              turn));
    // The front wheels are optional too; the right one follows the left one's angles when
    // there is a left one, its own otherwise.
    Transform* left = wheel_FL.get();
    Transform* right = wheel_FR.get();
    Vector3 l = left ? left->localEulerAngles() : right ? right->localEulerAngles() : Vector3();
    if (left)
      left->SetLocalRotation(Quaternion::Slerp(
          left->localRotation(), Quaternion::Euler(l.x, _rotateNeedles * -15, l.z), turn));
    if (right)
      right->SetLocalRotation(Quaternion::Slerp(
          right->localRotation(), Quaternion::Euler(l.x, _rotateNeedles * -15, l.z), turn));
  }
  if (UIText* t = txtSpeed.get())
    t->text = std::to_string(static_cast<int>(std::trunc(_rotateNeedles * 100)));
  if (UIText* t = txtRPM.get())
    t->text = std::to_string(static_cast<int>(std::trunc(_rotateNeedles * 1000)));
  if (UISlider* s = sliderRPM.get()) s->SetValue(_rotateNeedles * 1000);
}

}  // namespace apex
