// Test scene builder: a circular route with a grid, finish line, checkpoints, race controller,
// standings and vehicle templates, made in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/waypoint_circuit.h"
#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "race/checkpoint.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"

namespace apex::testing {

/// The route is a circle of `radius` around the origin on the ground plane, run clockwise seen
/// from above, starting at (0, 0, radius) heading +x. The finish line (tagged "FinishLine") sits
/// at the start, node 0 a quarter segment past it, and the grid slots behind it, `gridSpacing`
/// apart along the route. Triggers sit on layer 1, which collides with every racer layer; racers
/// on "Default" pass through each other so that faster ones can overtake on the same line.
class RaceScene {
 public:
  struct Options {
    int nodes = 12;
    float radius = 60;
    int gridSlots = 4;
    float gridSpacing = 6;
  };

  explicit RaceScene(Options options);
  RaceScene() : RaceScene(Options{}) {}
  ~RaceScene();
  RaceScene(const RaceScene&) = delete;
  RaceScene& operator=(const RaceScene&) = delete;

  static constexpr int kTriggerLayer = 1;

  Options options;
  SceneObject* raceObject = nullptr;  ///< inactive until Begin
  RaceManager* race = nullptr;
  RankManager* ranks = nullptr;
  WaypointCircuit* circuit = nullptr;
  Transform* route = nullptr;
  Transform* grid = nullptr;
  Transform* checkpointParent = nullptr;
  Transform* timeTrialStart = nullptr;
  SceneObject* finishLine = nullptr;

  /// A vehicle template outside the running scene: Statistics, ProgressTracker, a rigid body
  /// without gravity, a RouteDriver at `speed` and a child "Body" with a 1 x 1 x 2 box collider.
  SceneObject* MakeVehicle(const std::string& name, float speed, bool player = false);
  /// Sets the player template and `opponents` opponent templates at the given speeds.
  void UseVehicles(float playerSpeed, const std::vector<float>& opponentSpeeds);
  /// A checkpoint trigger across the route at `lapFraction` (0..1) of the lap.
  Checkpoint* AddCheckpoint(float lapFraction, Checkpoint::CheckpointType type,
                            float timeToAdd = 10);
  /// A point of the route circle at `lapFraction` of the lap, and the direction there.
  Vector3 PointAt(float lapFraction) const;
  Vector3 DirectionAt(float lapFraction) const;
  /// Wakes the race controller; it spawns the racers at the next frame.
  void Begin();

  /// Every racer of the scene, in the engine's order.
  static std::vector<Statistics*> Racers();
  static Statistics* Player();
  /// The racer whose object is named `name`, or null.
  static Statistics* Racer(const std::string& name);

 private:
  SceneObject* MakeTrigger(const std::string& name, float lapFraction, Transform* parent);

  std::unique_ptr<Scene> _templates;
};

}  // namespace apex::testing
