// A track built in code: ray casts find the surfaces at the route's height, barriers stop rays,
// the layout places grid, line, start and triggers, and the terrain follows the route.
#include "world/track_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/brakezone.h"
#include "ai/waypoint_circuit.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"
#include "race/checkpoint.h"
#include "support/route_distance.h"
#include "support/runtime_fixture.h"
#include "world/track_layout.h"
#include "world/track_terrain.h"

namespace apex {
namespace {

std::shared_ptr<PhysicsMaterial> NamedMaterial(const char* name) {
  auto m = std::make_shared<PhysicsMaterial>();
  m->name = name;
  return m;
}

using testing::DistanceAlong;

// Holds the materials, the scene objects and the components that MakeTrack creates. A test calls
// MakeTrack first and then reads `circuit` for positions along the lap, `layout` and `builder` for
// the dimensions to expect, and `objects` for what the layout placed. Distances are measured along
// the route, and a fraction of the lap times `circuit->distances.back()` gives such a distance.
class TrackBuilderTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
    asphalt = NamedMaterial("Asphalt");
    grass = NamedMaterial("Grass");
    mud = NamedMaterial("Mud");
    // The barriers' material is called "Default", the same word as the layer they are on; the
    // barrier test checks the two separately.
    barrier = NamedMaterial("Default");
  }

  /// An oval with a rise on the far straight, 16 nodes, laid out and built; with `terrain` the
  /// track has no ground plane and a shaped Terrain instead, and its back straight is unpaved.
  void MakeTrack(bool withTerrain = false) {
    // The order matters: the layout's references below and the tests pick these by index, 0 for
    // the grid up to 4 for the markers.
    for (const char* n : {"Grid", "Checkpoints", "FinishLine", "TimeTrialStart", "Markers"})
      objects.push_back(SceneObject::Create(n));
    // Route and track are both created inactive, filled in and then activated, since they do their
    // work on waking. The route goes first, so that its nodes are laid out by the time the builder
    // wakes and follows the circuit.
    SceneObject* route = SceneObject::Create("Route", false);
    layout = route->AddComponent<TrackLayout>();
    for (int k = 0; k < 16; ++k) {
      // One turn in 16 steps: k = 0 is (-140, 0, 0), k = 4 is about (0, 4, 90) and k = 8 is (140,
      // 8, 0), the highest point. The height returns to 0 at the end of the lap, so the loop
      // closes without a step.
      float a = 2 * Mathf::PI * static_cast<float>(k) / 16;
      // Clockwise seen from above, starting at the west end heading north.
      layout->points.push_back({-140 * std::cos(a), 4 * (1 - std::cos(a)), 90 * std::sin(a)});
    }
    layout->grid = objects[0]->transform();
    layout->checkpointContainer = objects[1]->transform();
    layout->finishLine = objects[2]->transform();
    layout->timeTrialStartPoint = objects[3]->transform();
    layout->markerContainer = objects[4]->transform();
    layout->checkpoints = {{0.2f, Checkpoint::CheckpointType::Speedtrap, 10},
                           {0.5f, Checkpoint::CheckpointType::TimeCheckpoint, 15}};
    // Starts at 0.4 of the lap, is 30 long and asks for a speed of 45; the zone's object therefore
    // stands 15 past the start, at its middle.
    layout->brakeZones = {{0.4f, 30, 45}};
    layout->nitroTriggers = {0.7f};
    circuit = route->AddComponent<WaypointCircuit>();
    route->SetActive(true);

    SceneObject* track = SceneObject::Create("Track", false);
    builder = track->AddComponent<TrackBuilder>();
    builder->circuit = circuit;
    builder->roadMaterial = asphalt;
    builder->runoffMaterial = grass;
    builder->barrierMaterial = barrier;
    builder->groundMaterial = grass;
    if (withTerrain) {
      // With ground plane, barriers and run-off all switched off, a ray down at the route can meet
      // just the road or the terrain. The stretch from 0.4 to 0.6 has neither paving nor kerbs,
      // which leaves the terrain as its surface.
      builder->groundPlane = false;
      builder->barrierHeight = 0;
      builder->runoffWidth = 0;
      TrackStretch dirt;
      dirt.from = 0.4f;
      dirt.to = 0.6f;
      dirt.paved = false;
      dirt.kerbs = false;
      builder->stretches = {dirt};
    } else {
      TrackStretch gravel;
      gravel.from = 0.4f;
      gravel.to = 0.6f;
      gravel.runoff = mud;
      builder->stretches = {gravel};
    }
    track->SetActive(true);
    if (withTerrain) {
      SceneObject* ground = SceneObject::Create("Terrain", false);
      // Down() casts against this layer alone, so the terrain has to be on it to be found. The
      // order of the layers below matters too: "Dirt" is index 1, the number the terrain test
      // compares with.
      ground->SetLayer(Layers::NameToLayer("Ground"));
      auto* t = ground->AddComponent<Terrain>();
      t->layers = {"Grass", "Dirt", "Mud"};
      ground->AddComponent<TerrainCollider>()->sharedMaterial = grass;
      ground->AddComponent<TrackTerrain>()->track = builder;
      ground->SetActive(true);
      terrain = t;
    }
    StepFrames(1);  // the world picks up the new colliders
  }

  /// What a ray straight down from 5 above finds, on the ground layer only.
  bool Down(const Vector3& at, RaycastHit& hit) {
    // Starting 5 above and reaching 30, the ray gets 25 below the point, enough to find the ground
    // plane from the top of the rise. The mask leaves out the barriers, which are on the Default
    // layer.
    return Physics::Raycast(at + Vector3{0, 5, 0}, Vector3::down(), hit, 30,
                            Layers::GetMask({"Ground"}));
  }

  std::shared_ptr<PhysicsMaterial> asphalt, grass, mud, barrier;
  std::vector<SceneObject*> objects;
  TrackLayout* layout = nullptr;
  WaypointCircuit* circuit = nullptr;
  TrackBuilder* builder = nullptr;
  Terrain* terrain = nullptr;
};

TEST_F(TrackBuilderTest, RaysDownFindEachSurfaceAtTheRouteHeight) {
  MakeTrack();
  ASSERT_TRUE(builder->built());
  ASSERT_FALSE(builder->meshes.empty());
  const float length = circuit->distances.back();
  const float edge = builder->roadWidth / 2;
  const float runoffMid = edge + builder->kerbWidth + builder->runoffWidth / 2;
  struct Probe {
    float lateral;
    const char* object;  // name of the object whose collider is hit
  };
  int probes = 0;
  // Steps that never line up with the cross-sections, so joins between them are probed too.
  for (float d = 0.7f; d < length; d += 3.3f) {
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(d);
    RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, d);
    float fraction = d / length;
    bool gravel = fraction > 0.4f && fraction < 0.6f;
    // Near the stretch's ends the cross-section may belong to either side.
    bool edgeOfStretch = std::fabs(fraction - 0.4f) < 0.01f || std::fabs(fraction - 0.6f) < 0.01f;
    // Road probes stay 0.3 inside the edge and kerb probes 0.6 outside it, clear of the seams
    // where either surface could answer. Both sides are probed, since each has its own kerb and
    // run-off.
    for (auto [lateral, object] : {Probe{0, "Road (Asphalt)"}, Probe{edge - 0.3f, "Road (Asphalt)"},
                                   Probe{-edge + 0.3f, "Road (Asphalt)"},
                                   Probe{edge + 0.6f, "Kerbs"}, Probe{-edge - 0.6f, "Kerbs"},
                                   Probe{runoffMid, gravel ? "RunOff (Mud)" : "RunOff (Grass)"},
                                   Probe{-runoffMid, gravel ? "RunOff (Mud)" : "RunOff (Grass)"}}) {
      // Just the run-off changes material at the stretch's ends, so road and kerbs are still
      // checked there.
      if (edgeOfStretch && std::string(object).starts_with("RunOff")) continue;
      RaycastHit hit;
      ASSERT_TRUE(Down(p.position + frame.right * lateral, hit)) << d << " " << lateral;
      ASSERT_NE(hit.collider, nullptr);
      EXPECT_EQ(hit.gameObject()->name, object) << d << " " << lateral;
      EXPECT_NEAR(hit.point.y, p.position.y, 0.06f) << d << " " << lateral;
      EXPECT_GT(hit.normal.y, 0.95f);
      ++probes;
    }
  }
  // Guards against a loop that passes because it hardly ran. The oval is roughly 730 round, which
  // gives about 220 steps of seven probes, some 1500 in all.
  EXPECT_GT(probes, 1000);

  // Surfaces are told apart by material name, per collider instance as wheels read them.
  RaycastHit hit;
  ASSERT_TRUE(Down(circuit->GetRoutePoint(10).position, hit));
  EXPECT_EQ(hit.collider->sharedMaterial->name, "Asphalt");
  EXPECT_EQ(hit.collider->material()->name, "Asphalt (Instance)");
  EXPECT_EQ(hit.gameObject()->layer(), Layers::NameToLayer("Ground"));

  // Beyond the barrier: the embankment falls to the ground plane just under the lowest road.
  WaypointCircuit::RoutePoint top = circuit->GetRoutePoint(length / 2);
  RouteSample frame = TrackGeometry::MakeSample(top.position, top.direction, length / 2);
  // Half a lap round, the road is near (140, 8, 0) and heads south, so 90 to the right is a point
  // inside the oval near x = 50. The ray starts at about y = 13 and still has the length to reach
  // the plane.
  ASSERT_TRUE(Down(top.position + frame.right * 90, hit));
  EXPECT_EQ(hit.gameObject()->name, "Ground");
  EXPECT_NEAR(hit.point.y, -builder->groundDepth, 0.06f);
  EXPECT_EQ(hit.collider->sharedMaterial->name, "Grass");
}

TEST_F(TrackBuilderTest, BarriersStopRaysAlongBothSides) {
  MakeTrack();
  const float length = circuit->distances.back();
  const float face = builder->roadWidth / 2 + builder->kerbWidth + builder->runoffWidth;
  for (float d = 1.3f; d < length; d += 7.9f) {
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(d);
    RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, d);
    for (float side : {-1.0f, 1.0f}) {
      RaycastHit hit;
      // Raised 0.6 above the centre line so the ray runs over the road and meets the barrier's
      // side. From the centre, the distance to that side is half the road plus kerb and run-off,
      // which is `face`.
      Vector3 origin = p.position + Vector3{0, 0.6f, 0};
      ASSERT_TRUE(
          Physics::Raycast(origin, frame.right * side, hit, 60, Layers::GetMask({"Default"})))
          << d << " " << side;
      EXPECT_EQ(hit.gameObject()->layer(), Layers::kDefault);
      EXPECT_EQ(hit.collider->sharedMaterial->name, "Default");
      EXPECT_NEAR(hit.distance, face, 0.3f) << d << " " << side;
    }
  }
}

TEST_F(TrackBuilderTest, BodiesRestOnTheRoadAndBarriersKeepThemIn) {
  MakeTrack();
  const float length = circuit->distances.back();
  const float outerFace = builder->roadWidth / 2 + builder->kerbWidth + builder->runoffWidth +
                          builder->barrierThickness;
  struct Drop {
    float at;        // lap fraction
    float sideways;  // initial speed towards the right barrier, m/s
  };
  std::vector<std::pair<Rigidbody*, Drop>> bodies;
  auto slippery = NamedMaterial("Crate");
  // No friction on the crates, so the thrown ones keep enough speed to cross the run-off and
  // really test the barrier.
  slippery->dynamicFriction = slippery->staticFriction = 0;
  // On the joins at node 0, on the rise, in a bend, and two thrown at the barriers.
  for (Drop drop : {Drop{0, 0}, Drop{0.31f, 0}, Drop{0.52f, 0}, Drop{0.77f, 0}, Drop{0.1f, 14},
                    Drop{0.55f, -14}}) {
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(drop.at * length);
    RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, drop.at * length);
    SceneObject* box = SceneObject::Create("Crate", false);
    // Resting ones fall from a little height; thrown ones start on the ground and slide.
    float lift = drop.sideways == 0 ? 1.5f : 0.52f;
    box->transform()->SetPositionAndRotation(p.position + Vector3{0, lift, 0},
                                             Quaternion::LookRotation(frame.forward));
    auto* collider = box->AddComponent<BoxCollider>();
    collider->size = {1.6f, 1, 3};
    collider->sharedMaterial = slippery;
    auto* body = box->AddComponent<Rigidbody>();
    body->mass = 500;
    box->SetActive(true);
    body->SetVelocity(frame.right * drop.sideways);
    bodies.push_back({body, drop});
  }
  // Finds the nearest place on the route and returns the horizontal distance to it. Height is left
  // out of the result, so a falling crate does not look as if it had strayed sideways, but it
  // stays in `offset` for the resting check.
  auto lateralOf = [&](Rigidbody* body, Vector3& offset) {
    Vector3 at = body->position();
    offset = at - circuit->GetRoutePoint(DistanceAlong(*builder, at)).position;
    return (Vector3{offset.x, 0, offset.z}).magnitude();
  };
  std::vector<float> widest(bodies.size(), 0);
  // The widest position is updated after each frame, because a crate that went into the barrier
  // and came back would look fine if only its final position were checked.
  for (int frame = 0; frame < 240; ++frame) {
    StepFrames(1);
    for (size_t i = 0; i < bodies.size(); ++i) {
      Vector3 offset;
      widest[i] = std::max(widest[i], lateralOf(bodies[i].first, offset));
    }
  }
  const float innerFace = outerFace - builder->barrierThickness;
  for (size_t i = 0; i < bodies.size(); ++i) {
    auto [body, drop] = bodies[i];
    Vector3 offset;
    float lateral = lateralOf(body, offset);
    // The centre may never come within 0.3 of the barrier's outer face, which rules out a crate
    // passing through.
    EXPECT_LT(widest[i], outerFace - 0.3f) << drop.at << " " << drop.sideways;
    // The thrown ones (sliding far enough to cross the run-off twice over) reach the barrier
    // (the crate's half diagonal is 1.7) and stay inside it.
    if (drop.sideways != 0) {
      // A crate of 1.6 by 3 touches with a corner when its centre is up to sqrt(0.8^2 + 1.5^2) =
      // 1.7 away, so 1.8 leaves 0.1 to spare.
      EXPECT_GT(widest[i], innerFace - 1.8f) << drop.at;
    }
    EXPECT_LT(lateral, innerFace) << drop.at;
    if (drop.sideways == 0) {
      EXPECT_NEAR(offset.y, 0.5f, 0.1f) << drop.at;
      EXPECT_LT(body->velocity().magnitude(), 0.1f) << drop.at;
    }
  }
}

TEST_F(TrackBuilderTest, LayoutPlacesNodesGridLineStartAndTriggers) {
  MakeTrack();
  const float length = circuit->distances.back();
  Transform* route = circuit->transform();
  ASSERT_EQ(route->childCount(), 16);
  EXPECT_EQ(route->GetChild(0)->gameObject()->name, "000");
  EXPECT_EQ(route->GetChild(15)->gameObject()->name, "015");
  EXPECT_EQ(circuit->numPoints, 16);
  const float finish = layout->finishDistance();
  // The line stands before node 0, so its distance falls near the end of the lap, not at its
  // start. That also keeps the grid behind it clear of the wrap back to 0.
  EXPECT_NEAR(finish, length - layout->finishLineBeforeNode0, 0.01f);

  // Each grid slot stands behind the line, beside the centre line, facing along the route.
  Transform* grid = objects[0]->transform();
  ASSERT_EQ(grid->childCount(), layout->gridSlots);
  EXPECT_EQ(grid->GetChild(0)->gameObject()->name, "Slot 1");
  // Starting from the line, each slot has to be behind the one before it, with 0.5 of slack for
  // the measurement along the route.
  float previous = finish;
  for (Transform* slot : grid->children()) {
    float d = DistanceAlong(*builder, slot->position());
    EXPECT_LT(d, previous + 0.5f) << slot->gameObject()->name;
    EXPECT_GT(d, finish - 50) << slot->gameObject()->name;
    previous = d;
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(d);
    Vector3 offset = slot->position() - p.position;
    EXPECT_NEAR(offset.y, layout->spawnHeight, 0.1f);
    // The magnitude has no sign, so slots on either side of the centre line pass. The 0.98 below
    // allows a heading about 11 degrees off the route.
    EXPECT_NEAR((Vector3{offset.x, 0, offset.z}).magnitude(), layout->gridColumnOffset, 0.5f);
    EXPECT_GT(Vector3::Dot(slot->forward(), p.direction), 0.98f);
  }

  // The line: tagged, a trigger across the road; the time-trial start before it.
  SceneObject* line = objects[2];
  EXPECT_EQ(line->tag, "FinishLine");
  auto* box = line->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_NEAR(DistanceAlong(*builder, line->transform()->position()), finish, 2.1f);
  float start = DistanceAlong(*builder, objects[3]->transform()->position());
  EXPECT_NEAR(start, finish - layout->timeTrialRunUp, 2.1f);

  struct Expected {
    const char* name;
    Checkpoint::CheckpointType type;
    float timeToAdd;
    float at;
  };
  Transform* checkpoints = objects[1]->transform();
  ASSERT_EQ(checkpoints->childCount(), 2);
  // Numbers in the names count per type: the time checkpoint is second in the list but is still
  // called "Time Checkpoint 1".
  for (auto [name, type, timeToAdd, at] :
       {Expected{"Speed Trap 1", Checkpoint::CheckpointType::Speedtrap, 10, 0.2f},
        Expected{"Time Checkpoint 1", Checkpoint::CheckpointType::TimeCheckpoint, 15, 0.5f}}) {
    Transform* t = checkpoints->Find(name);
    ASSERT_NE(t, nullptr) << name;
    auto* checkpoint = t->gameObject()->GetComponent<Checkpoint>();
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_EQ(checkpoint->checkpointType, type);
    EXPECT_EQ(checkpoint->timeToAdd, timeToAdd);
    EXPECT_TRUE(t->gameObject()->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_NEAR(DistanceAlong(*builder, t->position()), at * length, 2.1f);
  }
  Transform* markers = objects[4]->transform();
  ASSERT_EQ(markers->childCount(), 2);
  // Brake zones and nitro triggers share one container, with the brake zones placed first.
  auto* zone = markers->GetChild(0)->gameObject()->GetComponent<Brakezone>();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->targetSpeed, 45);
  EXPECT_NEAR(DistanceAlong(*builder, markers->GetChild(0)->position()), 0.4f * length + 15, 2.1f);
  EXPECT_EQ(markers->GetChild(1)->gameObject()->tag, "NitroTrigger");
}

TEST_F(TrackBuilderTest, TerrainIsLevelUnderTheRouteAndDirtOnUnpavedStretches) {
  MakeTrack(true);
  ASSERT_NE(terrain, nullptr);
  const float length = circuit->distances.back();
  int dirt = 0, paved = 0;
  for (float d = 0.9f; d < length; d += 6.1f) {
    WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(d);
    float fraction = d / length;
    // The terrain lies 0.05 under the route. Where the road is paved a ray therefore meets the
    // road first, and where it is not the terrain shows through at nearly the same height.
    EXPECT_NEAR(terrain->SampleHeight(p.position), p.position.y - 0.05f, 0.08f) << d;
    RaycastHit hit;
    ASSERT_TRUE(Down(p.position, hit)) << d;
    // Fractions within 0.01 of either end of the stretch are in neither branch, since the change
    // of surface there need not fall exactly on 0.4 or 0.6.
    if (fraction > 0.41f && fraction < 0.59f) {
      // Unpaved: the terrain is the surface, and its dominant layer there is dirt.
      EXPECT_NE(hit.collider->GetComponent<TerrainCollider>(), nullptr) << d;
      EXPECT_EQ(terrain->DominantLayer(p.position), 1) << d;
      ++dirt;
    } else if (fraction < 0.39f || fraction > 0.61f) {
      EXPECT_EQ(hit.gameObject()->name, "Road (Asphalt)") << d;
      EXPECT_NE(terrain->DominantLayer(p.position), 1) << d;
      ++paved;
    }
  }
  EXPECT_GT(dirt, 10);
  EXPECT_GT(paved, 10);
  // Away from the route the ground never dips below the road beside it.
  WaypointCircuit::RoutePoint p = circuit->GetRoutePoint(5);
  RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, 5);
  // Subtracting `right` goes to the left, which near the west end, heading north, is the outside
  // of the oval. The road is close to its lowest there, and the terrain may be at most 1 below it.
  for (float lateral : {15.0f, 40.0f, 80.0f})
    EXPECT_GE(terrain->SampleHeight(p.position - frame.right * lateral), p.position.y - 1.0f)
        << lateral;
}

TEST_F(TrackBuilderTest, MissingRoutesAreReportedAndBuildNothing) {
  SceneObject* lonely = SceneObject::Create("Track", false);
  auto* b = lonely->AddComponent<TrackBuilder>();
  lonely->SetActive(true);
  // No frame is stepped before this check, so the report has to come from activation itself. The
  // same holds for the one-node route below, where the layout refuses the route because a single
  // point has no direction to follow.
  EXPECT_TRUE(log.Contains("TrackBuilder: no WaypointCircuit to build the track \"Track\" from"));
  EXPECT_TRUE(b->meshes.empty());
  EXPECT_EQ(lonely->transform()->childCount(), 0);

  SceneObject* route = SceneObject::Create("Short", false);
  auto* l = route->AddComponent<TrackLayout>();
  l->points = {{0, 0, 0}};
  route->AddComponent<WaypointCircuit>();
  route->SetActive(true);
  EXPECT_TRUE(log.Contains("TrackLayout: \"Short\" needs at least 2 route nodes, has 1"));
}

}  // namespace
}  // namespace apex
