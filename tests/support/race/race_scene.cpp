// Test scene builder: a circular route with a grid, finish line, checkpoints, race controller,
// standings and vehicle templates, made in code.
#include "support/race/race_scene.h"

#include <cmath>

#include "ai/progress_tracker.h"
#include "platform/core/mathf.h"
#include "platform/core/runtime.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "support/race/route_driver.h"

namespace apex::testing {

// Builds a whole race track in code, placing everything by lap fraction on one circle, so
// positions and headings agree. The constructor lays out route, grid, finish line and time trial
// start, then hands their transforms to a race controller that stays inactive. Tests then add
// checkpoints and vehicle templates and call Begin, which wakes the controller with its references
// in place. Templates live in a separate scene owned by this object, so it must outlive their use.
RaceScene::RaceScene(Options opts)
    : options(opts), _templates(Runtime::MakeTemplateScene("RaceSceneTemplates")) {
  // Kept inactive until the loop below has filled the waypoint list, so the circuit does not wake
  // with an empty route.
  SceneObject* routeObject = SceneObject::Create("Route", false);
  route = routeObject->transform();
  circuit = routeObject->AddComponent<WaypointCircuit>();
  for (int k = 0; k < options.nodes; ++k) {
    SceneObject* node = SceneObject::Create("Node" + std::to_string(k));
    node->transform()->SetParent(route);
    // The quarter-segment shift keeps nodes off the finish line: with 12 nodes, node 0 sits at
    // 0.25 / 12, about 0.021 of a lap or 7.5 degrees past it.
    node->transform()->SetPosition(PointAt((k + 0.25f) / static_cast<float>(options.nodes)));
    circuit->waypointList.items.emplace_back(node->transform());
  }
  routeObject->SetActive(true);

  grid = SceneObject::Create("Grid")->transform();
  float lap = 2 * Mathf::PI * options.radius;
  for (int k = 0; k < options.gridSlots; ++k) {
    SceneObject* slot = SceneObject::Create("Slot" + std::to_string(k + 1));
    slot->transform()->SetParent(grid);
    // Negative fractions lie behind the line. With radius 60 a lap is about 377 units, so slot 1
    // is 6 units back (-0.016) and slot 4 is 24 back (-0.064).
    float f = -options.gridSpacing * static_cast<float>(k + 1) / lap;
    slot->transform()->SetPositionAndRotation(PointAt(f), Quaternion::LookRotation(DirectionAt(f)));
  }

  checkpointParent = SceneObject::Create("Checkpoints")->transform();
  finishLine = MakeTrigger("FinishLine", 0, nullptr);
  finishLine->tag = "FinishLine";

  SceneObject* start = SceneObject::Create("TimeTrialStart");
  // A fixed 30 units behind the line, which is beyond the last default grid slot at 24; more slots
  // or wider spacing can reach past it.
  float startFraction = -30 / lap;
  start->transform()->SetPositionAndRotation(PointAt(startFraction),
                                             Quaternion::LookRotation(DirectionAt(startFraction)));
  timeTrialStart = start->transform();

  raceObject = SceneObject::Create("Race", false);
  race = raceObject->AddComponent<RaceManager>();
  ranks = raceObject->AddComponent<RankManager>();
  race->pathContainer = route;
  race->spawnpointContainer = grid;
  race->checkpointContainer = checkpointParent;
  race->timeTrialStartPoint = timeTrialStart;
}

RaceScene::~RaceScene() = default;

Vector3 RaceScene::PointAt(float lapFraction) const {
  float a = 2 * Mathf::PI * lapFraction;
  return {options.radius * std::sin(a), 0, options.radius * std::cos(a)};
}

// The unit tangent of PointAt, in the direction of growing fractions: +x at 0, and -z at a quarter
// lap, where the point is (radius, 0, 0).
Vector3 RaceScene::DirectionAt(float lapFraction) const {
  float a = 2 * Mathf::PI * lapFraction;
  return {std::cos(a), 0, -std::sin(a)};
}

SceneObject* RaceScene::MakeTrigger(const std::string& name, float lapFraction, Transform* parent) {
  SceneObject* trigger = SceneObject::Create(name, false);
  if (parent) trigger->transform()->SetParent(parent);
  trigger->transform()->SetPositionAndRotation(PointAt(lapFraction),
                                               Quaternion::LookRotation(DirectionAt(lapFraction)));
  trigger->SetLayer(kTriggerLayer);
  auto* box = trigger->AddComponent<BoxCollider>();
  box->isTrigger = true;
  // In the trigger's own axes, whose z runs along the route: 24 across the track, 6 high and 2
  // deep.
  box->size = {24, 6, 2};
  trigger->SetActive(true);
  return trigger;
}

Checkpoint* RaceScene::AddCheckpoint(float lapFraction, Checkpoint::CheckpointType type,
                                     float timeToAdd) {
  // Parented to the container the race controller was given in the constructor.
  SceneObject* trigger = MakeTrigger("Checkpoint", lapFraction, checkpointParent);
  auto* checkpoint = trigger->AddComponent<Checkpoint>();
  checkpoint->checkpointType = type;
  checkpoint->timeToAdd = timeToAdd;
  return checkpoint;
}

SceneObject* RaceScene::MakeVehicle(const std::string& name, float speed, bool player) {
  SceneObject* root = SceneObject::CreateIn(*_templates, name, nullptr);
  if (player) root->tag = "Player";
  auto* stats = root->AddComponent<Statistics>();
  stats->racerDetails.racerName = name + " Rider";
  stats->racerDetails.vehicleName = name + " Model";
  root->AddComponent<ProgressTracker>();
  auto* body = root->AddComponent<Rigidbody>();
  // The scene has no ground to rest on, so gravity would pull the racers down out of the triggers.
  body->useGravity = false;
  body->mass = 200;
  root->AddComponent<RouteDriver>()->speed = speed;
  SceneObject* shape = SceneObject::CreateIn(*_templates, "Body", root->transform());
  shape->AddComponent<BoxCollider>()->size = {1, 1, 2};
  return root;
}

void RaceScene::UseVehicles(float playerSpeed, const std::vector<float>& opponentSpeeds) {
  race->playerCar = MakeVehicle("Player", playerSpeed, true);
  // Dropping the earlier list lets a second call replace the opponents instead of adding to them;
  // names count from 1, so the first is "Opponent1".
  race->opponentCars.clear();
  for (size_t k = 0; k < opponentSpeeds.size(); ++k)
    race->opponentCars.emplace_back(
        MakeVehicle("Opponent" + std::to_string(k + 1), opponentSpeeds[k]));
}

void RaceScene::Begin() { raceObject->SetActive(true); }

std::vector<Statistics*> RaceScene::Racers() { return Object::FindObjectsOfType<Statistics>(); }

Statistics* RaceScene::Player() {
  for (Statistics* s : Racers())
    if (s->CompareTag("Player")) return s;
  return nullptr;
}

Statistics* RaceScene::Racer(const std::string& name) {
  // Compares the object's name, not the racerName in its details, which MakeVehicle sets to
  // "Player Rider" for a vehicle named "Player".
  for (Statistics* s : Racers())
    if (s->gameObject()->name == name) return s;
  return nullptr;
}

}  // namespace apex::testing
