// A display animation for a vehicle model standing still (a showroom): blinks the front and
// brake lights every two seconds and, in step, sweeps the speed and rev needles, turns the
// steering wheel and front wheels and counts the read-outs up and down. Reads no vehicle state.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"

namespace apex {

class CarComponents : public Component {
  APEX_COMPONENT(CarComponents)

 public:
  bool blink = false;           ///< set when first enabled: run the animation each frame
  bool frontLightsOn = false;   ///< set when first enabled
  bool brakeEffectsOn = false;  ///< set when first enabled
  Ref<SceneObject> brakeEffects;
  Ref<SceneObject> frontLightEffects;
  Ref<SceneObject> reverseEffect;  ///< kept for content; nothing uses it
  Ref<Transform> SpeedNeedle;
  Vector2 SpeedNeedleRotateRange;  ///< needle z angle at the bottom (x) and top (y), degrees
  Ref<Transform> RpmNeedle;
  Vector2 RpmNeedleRotateRange;
  float _NeedleSmoothing = 1;  ///< how fast the needles follow, per second
  Ref<Transform> steeringWheel;
  Ref<Transform> wheel_FR, wheel_FL;
  Ref<UIText> txtSpeed, txtRPM;
  Ref<UISlider> sliderRPM;

  static void Reflect(TypeBuilder<CarComponents>& t);

  void OnEnable() override;
  void Update() override;

  /// The animation value every moving part follows (0 .. about 2 and back).
  float rotateNeedles() const { return _rotateNeedles; }

 private:
  Routine LightRoutine(float seconds);

  Vector3 SpeedEulers;
  Vector3 RpmdEulers;
  float _rotateNeedles = 0;
  bool _enabledOnce = false;
  RoutineHandle _lightRoutine;
};

}  // namespace apex
