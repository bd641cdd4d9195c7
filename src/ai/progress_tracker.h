// A racer's running distance along the route, its look-ahead target and its race completion.
#pragma once

#include "ai/waypoint_circuit.h"
#include "platform/core/component.h"

namespace apex {

class Statistics;

/// One per racer, beside its Statistics. Moves a look-ahead target object along the route ahead
/// of the racer (what the opponent driver steers at and what node passing measures from) and
/// turns the distance travelled into a completion percentage for the standings.
class ProgressTracker : public Component {
  APEX_COMPONENT(ProgressTracker)

 public:
  WaypointCircuit::RoutePoint progressPoint;  ///< route point at progressDistance, every frame
  Ref<WaypointCircuit> circuit;               ///< the scene's route
  Ref<Transform> target;                      ///< the look-ahead target object
  Ref<Statistics> _statistics;                ///< the racer's statistics
  /// Distance travelled along the route, world units, cumulative over laps.
  float progressDistance = 0;
  /// Share of the whole race completed, percent with two decimals (may be below 0 or above 100).
  float raceCompletion = 0;
  Vector3 lastPosition;  ///< the racer's position at the previous frame
  float speed = 0;       ///< smoothed speed of the racer, world units per second

  static constexpr float lookAheadForTargetOffset = 20;    ///< world units
  static constexpr float lookAheadForTargetFactor = 0.1f;  ///< seconds (units per unit of speed)
  static constexpr float lookAheadForSpeedOffset = 20;     ///< world units
  static constexpr float lookAheadForSpeedFactor = 0.5f;   ///< seconds

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

}  // namespace apex
