// A 3-D arrow that turns towards the racer's next route node while the race runs.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

class Statistics;

/// On the player's racer; it turns the scene object named "WaypointArrow" (an arrow kept in
/// view by its parent) and shows it only between the start and the end of the race. The ghost
/// switches off the copy it carries.
class WaypointArrow : public Component {
  APEX_COMPONENT(WaypointArrow)

 public:
  float rotateSpeed = 2;  ///< blend weight per second towards the aim (capped at 1 per frame)
  bool show = true;

  static void Reflect(TypeBuilder<WaypointArrow>& t);

  void Start() override;
  void Update() override;

 private:
  Ref<Statistics> _stats;
  Ref<Transform> waypointArrow;
};

}  // namespace apex
