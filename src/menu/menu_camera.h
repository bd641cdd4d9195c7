// The showroom camera: orbits its target with one finger (or the mouse), eases towards the
// target angles and zooms with the scroll wheel.
#pragma once

#include "platform/core/component.h"
#include "platform/input/touch.h"

namespace apex {

class MenuCamera : public Component {
  APEX_COMPONENT(MenuCamera)

 public:
  Ref<Transform> target;  ///< orbited
  float zoomMultiplier = 8;
  float xSpeed = 120, ySpeed = 120;
  float yMinLimit = -20, yMaxLimit = 80;  ///< pitch, degrees
  float distanceMin = 0.5f, distanceMax = 15;
  bool canOrbit = true;
  float distance = 5;
  float x = 0, y = 0;        ///< current yaw and pitch, degrees
  float velX = 0, velY = 0;  ///< target yaw and pitch, degrees

  static void Reflect(TypeBuilder<MenuCamera>& t) {
    t.Field("target", &MenuCamera::target)
        .Field("zoomMultiplier", &MenuCamera::zoomMultiplier)
        .Field("xSpeed", &MenuCamera::xSpeed)
        .Field("ySpeed", &MenuCamera::ySpeed)
        .Field("yMinLimit", &MenuCamera::yMinLimit)
        .Field("yMaxLimit", &MenuCamera::yMaxLimit)
        .Field("distanceMin", &MenuCamera::distanceMin)
        .Field("distanceMax", &MenuCamera::distanceMax)
        .Field("canOrbit", &MenuCamera::canOrbit)
        .Field("distance", &MenuCamera::distance)
        .Field("x", &MenuCamera::x)
        .Field("y", &MenuCamera::y)
        .Field("velX", &MenuCamera::velX)
        .Field("velY", &MenuCamera::velY);
  }

  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

  /// Sets the target yaw and pitch.
  void SetValues(float xVal, float yVal);
  /// Allows orbiting while the pointer is over the area that permits it.
  void MouseOverRectTransform(bool isOver);
  /// Sets the zoom target, reached as smoothly as a scroll and kept within the distance limits.
  void ZoomTo(float targetDistance) { newDistance = targetDistance; }

  /// Adds 360 below -360, takes 360 off above 360, then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

 private:
  float newDistance = 0;  ///< zoom target
  bool orbit = false;     ///< orbiting this frame
  bool allowTouchOrbit = false;
  Touch touch;
  bool _enabledOnce = false;
};

}  // namespace apex
