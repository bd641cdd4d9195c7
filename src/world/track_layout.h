// Lays out a race track from a compact description when the scene starts: the route nodes,
// the starting grid, the finish line, the time-trial start, checkpoints and opponent markers.
#pragma once

#include <string>
#include <vector>

#include "ai/waypoint_circuit.h"
#include "platform/core/component.h"
#include "race/checkpoint.h"

namespace apex {

/// Sits on the route container, before its WaypointCircuit, so the nodes exist when the route
/// caches them. Everything is placed from route distances measured from node 0; the finish
/// line lies `finishLineBeforeNode0` before node 0, as lap counting needs.
class TrackLayout : public Component {
  APEX_COMPONENT(TrackLayout)

 public:
  /// A checkpoint trigger across the track.
  struct CheckpointSpec {
    float at = 0.5f;  ///< lap fraction 0..1 from node 0
    Checkpoint::CheckpointType checkpointType = Checkpoint::CheckpointType::Speedtrap;
    float timeToAdd = 10;  ///< seconds, time checkpoints only
    static void Reflect(RecordBuilder<CheckpointSpec>& r);
  };
  /// A stretch where opponents are held to a top speed.
  struct BrakeZoneSpec {
    float at = 0;       ///< lap fraction where the zone starts
    float length = 40;  ///< world units along the route
    float targetSpeed = 50;
    static void Reflect(RecordBuilder<BrakeZoneSpec>& r);
  };

  /// Route node positions in route order (node 0 first), world units. Empty: the container's
  /// existing children are the nodes.
  std::vector<Vector3> points;
  Ref<Transform> grid;  ///< gets one child per grid slot, pole first
  int gridSlots = 8;
  float gridLineGap = 6;       ///< route distance from the finish line back to the pole
  float gridRowSpacing = 8;    ///< between rows of two
  float gridColumnOffset = 3;  ///< sideways from the centre line
  float gridStagger = 4;       ///< the right column sits this much further back
  float spawnHeight = 0.5f;    ///< slots and start point stand this high above the road
  Ref<Transform> finishLine;   ///< tagged "FinishLine" and given a trigger box
  float finishLineBeforeNode0 = 10;
  Ref<Transform> timeTrialStartPoint;
  float timeTrialRunUp = 60;  ///< route distance from the start point to the line
  Ref<Transform> checkpointContainer;
  std::vector<CheckpointSpec> checkpoints;
  /// Parent of brake zones and nitro triggers; a root object "TrackMarkers" when empty.
  Ref<Transform> markerContainer;
  std::vector<BrakeZoneSpec> brakeZones;
  std::vector<float> nitroTriggers;  ///< lap fractions
  /// Trigger boxes across the track (finish, checkpoints, markers), world units.
  float triggerWidth = 24;
  float triggerHeight = 6;
  float triggerDepth = 2;

  /// Limits of what a track file may ask for: route node coordinates (world units), route
  /// nodes, the closed route's length, and checkpoints, brake zones or nitro triggers each.
  static constexpr double kMaxCoordinate = 4000;
  static constexpr size_t kMaxPoints = 2000;
  static constexpr float kMaxRouteLength = 30000;
  static constexpr size_t kMaxMarkers = 256;
  /// Length of the closed route through `points`, last back to first.
  static float RouteLength(const std::vector<Vector3>& points);

  static void Reflect(TypeBuilder<TrackLayout>& t);
  void Awake() override;

  /// Route distance of the finish line, valid after Awake.
  float finishDistance() const { return _finishDistance; }

 private:
  bool MakeNodes(WaypointCircuit& circuit);
  SceneObject* MakeTrigger(Transform* parent, const std::string& objectName, float distance,
                           float depth);
  void Place(Transform& t, float distance, float lateral, float height);
  /// The trigger box size for a depth along the route, each edge at least 0.1.
  Vector3 TriggerSize(float depth) const;

  Ref<WaypointCircuit> _circuit;
  float _length = 0;
  float _finishDistance = 0;
};

}  // namespace apex
