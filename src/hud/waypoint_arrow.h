// A 3-D arrow that turns towards the racer's next route node while the race runs.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/vector3.h"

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
  /// Raised by this much (its parent's units) while its camera shows the first-person view,
  /// where the vehicle's dials fill the bottom of the view.
  float firstPersonLift = 0.3f;

  static void Reflect(TypeBuilder<WaypointArrow>& t);

  void Start() override;
  void Update() override;

 private:
  Ref<Statistics> _stats;
  Ref<Transform> waypointArrow;
  Vector3 _place;  ///< the arrow's own place under its parent
};

}  // namespace apex
