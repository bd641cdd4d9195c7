// Route nodes, grid slots, finish line, time-trial start and track triggers from route distances.
#include "world/track_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/brakezone.h"
#include "platform/core/debug.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/physics/box_collider.h"
#include "world/track_geometry.h"

namespace apex {
namespace {

/// Track triggers sit on a layer every racer layer meets, so a racer that is passing through
/// the others after a respawn still takes the line and the checkpoints.
int TriggerLayer() {
  // A negative index means no layer has that name, so the triggers fall back to the default layer.
  int layer = Layers::NameToLayer("Ignore Raycast");
  return layer >= 0 ? layer : Layers::kDefault;
}

std::string NodeName(int index) {
  char text[16];
  // Pads to three digits, so node 7 is named "007" and names sort in route order up to 999; later
  // nodes simply get a fourth digit.
  std::snprintf(text, sizeof text, "%03d", index);
  return text;
}

}  // namespace

void TrackLayout::CheckpointSpec::Reflect(RecordBuilder<CheckpointSpec>& r) {
  r.Field("at", &CheckpointSpec::at, {0, 1})
      .Field("checkpointType", &CheckpointSpec::checkpointType)
      .Field("timeToAdd", &CheckpointSpec::timeToAdd, {0, 3600});
}

void TrackLayout::BrakeZoneSpec::Reflect(RecordBuilder<BrakeZoneSpec>& r) {
  // A zero length is accepted here because Awake raises it to one unit before it sizes the box.
  r.Field("at", &BrakeZoneSpec::at, {0, 1})
      .Field("length", &BrakeZoneSpec::length, {0, 2000})
      .Field("targetSpeed", &BrakeZoneSpec::targetSpeed, {0, 1000});
}

float TrackLayout::RouteLength(const std::vector<Vector3>& points) {
  // Sums in double so that many short segments do not lose precision. The modulo adds the closing
  // segment, so a square with sides of 100 measures 400, not 300; an empty list or a single point
  // gives 0.
  double length = 0;
  for (size_t i = 0; i < points.size(); ++i)
    length += static_cast<double>(Vector3::Distance(points[i], points[(i + 1) % points.size()]));
  return static_cast<float>(length);
}

void TrackLayout::Reflect(TypeBuilder<TrackLayout>& t) {
  // Every length is bounded so that what a track file asks to build stays within reach.
  constexpr double kLength = kMaxRouteLength;
  t.Field("points", &TrackLayout::points, {-kMaxCoordinate, kMaxCoordinate, kMaxPoints})
      .Field("grid", &TrackLayout::grid)
      .Field("gridSlots", &TrackLayout::gridSlots, {0, 64})
      .Field("gridLineGap", &TrackLayout::gridLineGap, {-1000, 1000})
      .Field("gridRowSpacing", &TrackLayout::gridRowSpacing, {0, 100})
      .Field("gridColumnOffset", &TrackLayout::gridColumnOffset, {-100, 100})
      .Field("gridStagger", &TrackLayout::gridStagger, {-100, 100})
      .Field("spawnHeight", &TrackLayout::spawnHeight, {-100, 100})
      .Field("finishLine", &TrackLayout::finishLine)
      .Field("finishLineBeforeNode0", &TrackLayout::finishLineBeforeNode0, {-kLength, kLength})
      .Field("timeTrialStartPoint", &TrackLayout::timeTrialStartPoint)
      .Field("timeTrialRunUp", &TrackLayout::timeTrialRunUp, {-kLength, kLength})
      .Field("checkpointContainer", &TrackLayout::checkpointContainer)
      .Field("checkpoints", &TrackLayout::checkpoints, {0, 0, kMaxMarkers})
      .Field("markerContainer", &TrackLayout::markerContainer)
      .Field("brakeZones", &TrackLayout::brakeZones, {0, 0, kMaxMarkers})
      .Field("nitroTriggers", &TrackLayout::nitroTriggers, {0, 1, kMaxMarkers})
      .Field("triggerWidth", &TrackLayout::triggerWidth, {0, 500})
      .Field("triggerHeight", &TrackLayout::triggerHeight, {0, 100})
      .Field("triggerDepth", &TrackLayout::triggerDepth, {0, 100})
      .Check([](const TrackLayout& layout, const std::string& path) -> Status {
        // The coordinate and count bounds alone do not limit the length: 2000 points zigzagging
        // across a span of 8000 would add up to about 16 million units.
        float length = RouteLength(layout.points);
        if (length > kMaxRouteLength)
          return Error{path + "/points: the route is " + std::to_string(std::lround(length)) +
                       " long; at most " + reflection::NumberText(kMaxRouteLength)};
        return {};
      });
}

// The order matters: Place needs both the circuit and a positive lap length, so the nodes come
// first and a failure there leaves everything else unplaced. The finish distance follows, because
// the start point and grid slots are measured back from it.
void TrackLayout::Awake() {
  WaypointCircuit* circuit = GetComponent<WaypointCircuit>();
  if (!circuit) {
    Debug::LogError("TrackLayout: \"" + name() + "\" has no WaypointCircuit");
    return;
  }
  _circuit = circuit;
  if (!MakeNodes(*circuit)) return;

  _finishDistance = Mathf::Repeat(_length - finishLineBeforeNode0, _length);
  if (Transform* line = finishLine) {
    SceneObject* lineObject = line->gameObject();
    // Only the default tag is replaced, so a tag chosen in the scene survives.
    if (lineObject->tag == "Untagged") lineObject->tag = "FinishLine";
    lineObject->SetLayer(TriggerLayer());
    Place(*line, _finishDistance, 0, 0);
    // A collider already on the line is kept as it is, with its own size and trigger setting.
    if (!lineObject->GetComponent<Collider>()) {
      // Inactive while the box is set up, so it joins the world already as a trigger.
      bool wasActive = lineObject->activeSelf();
      lineObject->SetActive(false);
      auto* box = lineObject->AddComponent<BoxCollider>();
      box->isTrigger = true;
      box->size = TriggerSize(triggerDepth);
      // Lifts the box by half its height so that it stands on the road: a height of 6 spans 0 to 6
      // above the route.
      box->center = {0, box->size.y * 0.5f, 0};
      lineObject->SetActive(wasActive);
    }
  }
  if (Transform* start = timeTrialStartPoint)
    Place(*start, _finishDistance - timeTrialRunUp, 0, spawnHeight);

  // Slots are generated only into an empty container; existing children are taken as a grid laid
  // out by hand.
  if (Transform* slots = grid; slots && slots->childCount() == 0) {
    for (int k = 0; k < gridSlots; ++k) {
      // Slots alternate left and right, going back from the line. With the default gaps and the
      // line at 990, slots 1 to 4 lie at 984, 980, 976 and 972.
      int row = k / 2, column = k % 2;
      float d = _finishDistance - gridLineGap - gridRowSpacing * static_cast<float>(row) -
                gridStagger * static_cast<float>(column);
      SceneObject* slot = SceneObject::CreateIn(*gameObject()->scene(),
                                                "Slot " + std::to_string(k + 1), slots, true);
      Place(*slot->transform(), d, column == 0 ? -gridColumnOffset : gridColumnOffset, spawnHeight);
    }
  }

  // A missing container skips just the checkpoints; brake zones and nitro triggers below are still
  // built.
  if (!checkpoints.empty() && !checkpointContainer) {
    Debug::LogError("TrackLayout: \"" + name() + "\" lists checkpoints but no checkpointContainer");
  } else {
    // Each kind is numbered on its own, so trap, time, trap become "Speed Trap 1", "Time
    // Checkpoint 1" and "Speed Trap 2".
    int speedTraps = 0, timeCheckpoints = 0;
    for (const CheckpointSpec& entry : checkpoints) {
      bool trap = entry.checkpointType == Checkpoint::CheckpointType::Speedtrap;
      std::string label = trap ? "Speed Trap " + std::to_string(++speedTraps)
                               : "Time Checkpoint " + std::to_string(++timeCheckpoints);
      SceneObject* o = MakeTrigger(checkpointContainer, label, entry.at * _length, triggerDepth);
      auto* checkpoint = o->AddComponent<Checkpoint>();
      checkpoint->checkpointType = entry.checkpointType;
      checkpoint->timeToAdd = entry.timeToAdd;
      // Activated last, so the checkpoint goes live with its type and time already set.
      o->SetActive(true);
    }
  }

  // Leaving here avoids creating an empty "TrackMarkers" object.
  if (brakeZones.empty() && nitroTriggers.empty()) return;
  Transform* markers = markerContainer;
  if (!markers) {
    markers =
        SceneObject::CreateIn(*gameObject()->scene(), "TrackMarkers", nullptr, true)->transform();
    markerContainer = markers;
  }
  int index = 0;
  for (const BrakeZoneSpec& entry : brakeZones) {
    // `at` marks where the zone starts but a box is placed by its middle, hence the half length.
    // On a lap of 1000, 0.25 with length 40 centres at 270 and covers 250 to 290. The box is
    // straight and takes its heading from the route at that middle point.
    float length = std::max(entry.length, 1.0f);
    SceneObject* o = MakeTrigger(markers, "Brake Zone " + std::to_string(++index),
                                 entry.at * _length + length * 0.5f, length);
    o->AddComponent<Brakezone>()->targetSpeed = entry.targetSpeed;
    o->SetActive(true);
  }
  index = 0;
  for (float at : nitroTriggers) {
    SceneObject* o =
        MakeTrigger(markers, "Nitro " + std::to_string(++index), at * _length, triggerDepth);
    // A nitro trigger gets no component besides its box; the tag is what identifies it.
    o->tag = "NitroTrigger";
    o->SetActive(true);
  }
}

// Existing children win over `points`. On success `_length` is positive, which Place relies on for
// wrapping; on false the caller must not place anything.
bool TrackLayout::MakeNodes(WaypointCircuit& circuit) {
  Transform* route = transform();
  if (!points.empty() && route->childCount() > 0) {
    Debug::LogWarning("TrackLayout: \"" + name() +
                      "\" already has route nodes; its points are not used");
  } else {
    for (size_t i = 0; i < points.size(); ++i) {
      SceneObject* node =
          SceneObject::CreateIn(*gameObject()->scene(), NodeName(static_cast<int>(i)), route, true);
      node->transform()->SetPosition(points[i]);
    }
  }
  // The nodes are every transform below the container, as the race reads them.
  std::vector<Transform*> nodes = route->GetHierarchy(false);
  if (nodes.size() < 2) {
    Debug::LogError("TrackLayout: \"" + name() + "\" needs at least 2 route nodes, has " +
                    std::to_string(nodes.size()));
    return false;
  }
  // Runs after every node has its position, since each one faces the next and the last faces the
  // first.
  for (size_t i = 0; i < nodes.size(); ++i)
    nodes[i]->LookAt(nodes[(i + 1) % nodes.size()]->position());
  // A waypoint list that was already filled is kept, and the lap length then comes from that list.
  if (circuit.waypointList.items.empty())
    for (Transform* node : nodes) circuit.waypointList.items.push_back(Ref<Transform>(node));
  // Cache now so the layout can place things; the circuit's own set-up repeats it unchanged.
  circuit.CachePositionsAndDistances();
  _length = circuit.distances.empty() ? 0.0f : circuit.distances.back();
  // Written as a negation so that NaN is rejected along with zero, which nodes all at one spot
  // would give.
  if (!(_length > 0)) {
    Debug::LogError("TrackLayout: the route of \"" + name() + "\" has no length");
    return false;
  }
  return true;
}

// Accepts distances outside one lap, so callers can subtract freely: -40 on a lap of 1000 becomes
// 960. The frame is horizontal, so objects stand upright on slopes, and a negative `lateral` moves
// them left.
void TrackLayout::Place(Transform& t, float distance, float lateral, float height) {
  WaypointCircuit::RoutePoint p = _circuit->GetRoutePoint(Mathf::Repeat(distance, _length));
  RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, distance);
  t.SetPositionAndRotation(p.position + frame.right * lateral + Vector3::up() * height,
                           Quaternion::LookRotation(frame.forward));
}

// The bounds in Reflect allow zero sizes, which would leave a box without volume.
Vector3 TrackLayout::TriggerSize(float depth) const {
  return {std::max(triggerWidth, 0.1f), std::max(triggerHeight, 0.1f), std::max(depth, 0.1f)};
}

// Returns the object inactive, with its box ready; the caller adds what it needs and then
// activates it.
SceneObject* TrackLayout::MakeTrigger(Transform* parent, const std::string& objectName,
                                      float distance, float depth) {
  SceneObject* o = SceneObject::CreateIn(*gameObject()->scene(), objectName, parent, false);
  o->SetLayer(TriggerLayer());
  Place(*o->transform(), distance, 0, 0);
  auto* box = o->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = TriggerSize(depth);
  box->center = {0, box->size.y * 0.5f, 0};
  return o;
}

}  // namespace apex
