// A frame-rate read-out on the text widget of its own scene object: "60 FPS", coloured by rate.
#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_text.h"

namespace apex {

/// Averages the real frame rate over `updateInterval` seconds of game time and writes it as a
/// whole number followed by " FPS": green above 30, yellow between 20 and 30, red below 20 (at
/// exactly 20 or 30 the colour stays as it was). Paused frames (frame time 0) are not counted.
class FramerateCounter : public Component {
  APEX_COMPONENT(FramerateCounter)

 public:
  float updateInterval = 0.5f;  ///< seconds of game time between two read-out updates

  static void Reflect(TypeBuilder<FramerateCounter>& t) {
    t.Field("updateInterval", &FramerateCounter::updateInterval);
  }

  void OnEnable() override;
  void Update() override;

 private:
  Ref<UIText> fpsText;  ///< the text widget on the same object
  float accum = 0;      ///< sum of the per-frame rates since the last update
  int frames = 0;       ///< frames counted since the last update
  float timeleft = 0;   ///< seconds until the next update
  Color color{0, 0, 0, 0};
  bool _setUp = false;
};

}  // namespace apex
