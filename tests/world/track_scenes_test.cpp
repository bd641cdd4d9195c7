// The bundled track scenes load through the content loader and have every part a race needs:
// route, grid, finish line, checkpoints, time-trial start, ground under the whole route, and the
// racer markers and minimap camera.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ai/ai_types.h"
#include "ai/route_surface.h"
#include "camera/reflection.h"
#include "ai/waypoint_circuit.h"
#include "camera/camera_manager.h"
#include "data/data_types.h"
#include "hud/racer_name.h"
#include "hud/racer_pointer.h"
#include "hud/waypoint_arrow.h"
#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/store/store.h"
#include "race/checkpoint.h"
#include "race/race_manager.h"
#include "race/race_types.h"
#include "race/statistics.h"
#include "support/bundled_content_fixture.h"
#include "support/route_distance.h"
#include "support/runtime_fixture.h"
#include "vehicle/surface_manager.h"
#include "vehicle/vehicle_types.h"
#include "world/track_builder.h"
#include "world/track_dressing.h"
#include "world/track_layout.h"
#include "world/world_types.h"

namespace apex {
namespace {

// These tests load the bundled scenes by name, step the runtime a few frames and inspect the live
// objects. Most positions are turned into a distance along the built route, so the order of start,
// grid and finish line can be compared as plain numbers on tracks of any shape. The later tests
// dress the tracks with scenery, run a whole race with driverless vehicles, and compare the
// surface the opponents read with the stretches in the builder. Each test loads its own scenes,
// and those that check for errors in a loop clear the log first, so that a message belongs to the
// scene being tested.
class TrackScenesTest : public testing::BundledContentTest {
 protected:
  /// Every error line logged so far.
  std::string Errors() const {
    // Returning the text and not a count lets a failed comparison with "" print the messages
    // themselves.
    std::string out;
    for (const LogEntry& e : log.entries())
      if (e.level == LogLevel::Error) out += e.text + "\n";
    return out;
  }
};

using testing::DistanceAlong;

TEST_F(TrackScenesTest, EveryBundledTrackLoadsWithTheRacePartsAndGroundUnderTheRoute) {
  for (const char* sceneName : {"Coastline", "Ridge", "Dustbowl"}) {
    SCOPED_TRACE(sceneName);
    log.Clear();
    SceneManager::LoadScene(sceneName);
    StepFrames(3);
    ASSERT_EQ(Runtime::Get().activeScene().name(), sceneName);
    EXPECT_EQ(Errors(), "");

    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    ASSERT_NE(race->pathContainer.get(), nullptr);
    auto* circuit = race->pathContainer->gameObject()->GetComponent<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    EXPECT_GE(race->pathContainer->childCount(), 12);
    // The circuit must have picked up each child of the container as a node, with none skipped or
    // counted twice.
    EXPECT_EQ(circuit->numPoints, race->pathContainer->childCount());
    ASSERT_NE(race->spawnpointContainer.get(), nullptr);
    EXPECT_GE(race->spawnpointContainer->childCount(), 6);
    // The last cumulative distance is the lap length, which later turns route distances into
    // distances before node 0.
    const float length = circuit->distances.back();
    EXPECT_NEAR(race->raceDistance, length, 0.01f);

    auto* builder = Object::FindObjectOfType<TrackBuilder>();
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(builder->built());

    // The finish line is a trigger tagged "FinishLine" a little before node 0.
    SceneObject* line = SceneObject::FindWithTag("FinishLine");
    ASSERT_NE(line, nullptr);
    auto* lineBox = line->GetComponent<BoxCollider>();
    ASSERT_NE(lineBox, nullptr);
    EXPECT_TRUE(lineBox->isTrigger);
    float lineAt = DistanceAlong(*builder, line->transform()->position());
    EXPECT_GT(length - lineAt, 2.0f) << "node 0 must lie past the line";
    EXPECT_LT(length - lineAt, 30.0f);

    // The time-trial start lies before the line (and so before node 0).
    ASSERT_NE(race->timeTrialStartPoint.get(), nullptr);
    // A start placed past node 0 would read as a small distance and still pass the "before the
    // line" check. Requiring it to be in the second half of the lap rules that out.
    float startAt = DistanceAlong(*builder, race->timeTrialStartPoint->position());
    EXPECT_LT(startAt, lineAt - 20);
    EXPECT_GT(startAt, length / 2);
    // The grid stands between them.
    for (Transform* slot : race->spawnpointContainer->children()) {
      float at = DistanceAlong(*builder, slot->position());
      EXPECT_LT(at, lineAt);
      EXPECT_GT(at, startAt);
    }

    // Speed traps and time checkpoints, all triggers.
    ASSERT_NE(race->checkpointContainer.get(), nullptr);
    // Anything that is not a speed trap counts as a time checkpoint.
    int traps = 0, times = 0;
    for (Checkpoint* c :
         race->checkpointContainer->gameObject()->GetComponentsInChildren<Checkpoint>()) {
      auto* box = c->gameObject()->GetComponent<BoxCollider>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isTrigger);
      (c->checkpointType == Checkpoint::CheckpointType::Speedtrap ? traps : times)++;
    }
    EXPECT_GE(traps, 1);
    EXPECT_GE(times, 1);

    // Straight down anywhere on the route: asphalt where paved, the terrain where not.
    const auto& styles = builder->styles();
    const auto& samples = builder->samples();
    int paved = 0, unpaved = 0;
    for (size_t k = 0; k < samples.size(); k += 3) {
      // The middle between a sample and the next lies inside the segment that styles[k] describes,
      // away from the edge where paved and unpaved meet. The modulo joins the last sample to the
      // first.
      Vector3 at = (samples[k].position + samples[(k + 1) % samples.size()].position) * 0.5f;
      RaycastHit hit;
      // The ray starts 5 above the route and is 20 long, so it reaches 15 below it. A hole in the
      // road would therefore still hit whatever ground lies beneath and be caught by the height
      // check that follows.
      ASSERT_TRUE(Physics::Raycast(at + Vector3{0, 5, 0}, Vector3::down(), hit, 20,
                                   Layers::GetMask({"Ground"})))
          << samples[k].distance;
      EXPECT_NEAR(hit.point.y, at.y, 0.1f) << samples[k].distance;
      if (styles[k].paved) {
        ASSERT_NE(hit.collider->sharedMaterial, nullptr);
        EXPECT_EQ(hit.collider->sharedMaterial->name, "Asphalt") << samples[k].distance;
        ++paved;
      } else {
        EXPECT_NE(hit.collider->GetComponent<TerrainCollider>(), nullptr) << samples[k].distance;
        ++unpaved;
      }
    }
    // The counts prove that the loop really met both kinds of ground; without them a track with no
    // unpaved samples would pass unnoticed.
    EXPECT_GT(paved, 100);
    if (std::string(sceneName) == "Dustbowl") {
      EXPECT_GT(unpaved, 20);
      Terrain* terrain = Terrain::activeTerrain();
      ASSERT_NE(terrain, nullptr);
      ASSERT_EQ(terrain->layers.size(), 3u);
      EXPECT_EQ(terrain->layers[1], "Dirt");
    } else {
      EXPECT_EQ(unpaved, 0);
    }

    // Wheels recognise every surface the track is made of.
    auto* surfaces = Object::FindObjectOfType<SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    // Matched by name, and entries without a material are passed over.
    auto known = [&](const std::string& material) {
      for (const auto& entry : surfaces->physicMaterialSurface)
        if (entry.physicMaterial && entry.physicMaterial->name == material) return true;
      return false;
    };
    for (const TrackMesh& mesh : builder->meshes) {
      // Barriers are not driven on, so they need no entry in the surface table.
      if (mesh.name == "Barriers") continue;
      EXPECT_TRUE(known(mesh.material)) << mesh.name;
    }
    if (Terrain* terrain = Terrain::activeTerrain()) {
      for (const std::string& layer : terrain->layers) {
        bool found = false;
        // Terrain layers are matched by texture name in a separate list from the physics
        // materials.
        for (const auto& entry : surfaces->terrainSurfaceTypes) found |= entry.texture == layer;
        EXPECT_TRUE(found) << layer;
      }
    }

    // A few seconds of the scene running add no error, and the racers stand on their grid
    // slots on the road, waiting for the countdown.
    RunSeconds(2);
    EXPECT_EQ(Errors(), "");
    // Counted after the scene has run, so racers created during the first frames are included.
    std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
    EXPECT_EQ(static_cast<int>(racers.size()), race->totalRacers);
    for (Statistics* racer : racers) {
      Vector3 at = racer->transform()->position();
      // The same ordering as for the grid slots, now for the vehicles themselves: one that rolled
      // over the line or back past the time-trial start fails here.
      float along = DistanceAlong(*builder, at);
      EXPECT_LT(along, lineAt) << racer->gameObject()->name;
      EXPECT_GT(along, startAt) << racer->gameObject()->name;
      // The height is taken from the route at the racer's own distance, so the check also holds on
      // slopes. The band from 0.5 below to 2 above catches a vehicle that fell through the road or
      // was thrown off it.
      float road = circuit->GetRoutePoint(along).position.y;
      EXPECT_GT(at.y, road - 0.5f) << racer->gameObject()->name;
      EXPECT_LT(at.y, road + 2.0f) << racer->gameObject()->name;
    }

    // The markers: a label riding on each opponent (hidden until the racers are released), a
    // pointer per racer, the waypoint arrow, and the minimap camera looking down at the player.
    std::vector<RacerName*> labels = Object::FindObjectsOfType<RacerName>();
    // One fewer than the racers, because the player carries no label.
    EXPECT_EQ(labels.size(), racers.size() - 1);
    for (RacerName* label : labels) {
      ASSERT_TRUE(label->target);
      // Being a child of its target is what makes the label ride along.
      EXPECT_EQ(label->transform()->parent(), label->target.get());
      for (Transform* part : label->transform()->children())
        EXPECT_FALSE(part->gameObject()->activeSelf()) << part->gameObject()->name;
    }
    EXPECT_EQ(Object::FindObjectsOfType<RacerPointer>().size(), racers.size());
    EXPECT_NE(SceneObject::FindWithTag("Player")->GetComponent<WaypointArrow>(), nullptr);
    SceneObject* rig = SceneObject::Find("RaceRig");
    ASSERT_NE(rig, nullptr);
    EXPECT_NE(rig->transform()->Find("PlayerCamera/WaypointArrow"), nullptr);
    ASSERT_TRUE(CameraManager::instance && CameraManager::instance->minimapCamera);
    const Camera* minimap = CameraManager::instance->minimapCamera.get();
    EXPECT_TRUE(minimap->orthographic);
    // The map draws the road, the ground and the racers' dots only, not the scenery or cars.
    EXPECT_EQ(minimap->cullingMask,
              (1u << Layers::NameToLayer("Ground")) | (1u << Layers::NameToLayer("Minimap")));
    // Only x and z are compared with the player; the camera's height is free. A forward y of -1
    // means it looks straight down.
    Vector3 player = SceneObject::FindWithTag("Player")->transform()->position();
    Vector3 above = minimap->transform()->position();
    EXPECT_NEAR(above.x, player.x, 1e-3f);
    EXPECT_NEAR(above.z, player.z, 1e-3f);
    EXPECT_NEAR(minimap->transform()->forward().y, -1, 1e-3f);
  }
}

TEST_F(TrackScenesTest, EveryTrackIsDressedWithTreesClearOfTheRouteAndNothingThatCollides) {
  for (const char* sceneName : {"Coastline", "Ridge", "Dustbowl"}) {
    SCOPED_TRACE(sceneName);
    log.Clear();
    SceneManager::LoadScene(sceneName);
    StepFrames(2);
    TrackDressing* dressing = Object::FindObjectOfType<TrackDressing>();
    ASSERT_NE(dressing, nullptr);
    EXPECT_TRUE(dressing->meshes().empty()) << "nothing is built while no frames are drawn";
    // Called by hand, since the scene alone leaves the dressing unbuilt when no frames are drawn.
    ASSERT_TRUE(dressing->Dress());
    EXPECT_EQ(Errors(), "");
    // A set, because several meshes share one name, such as the pieces of trees.
    std::set<std::string> kinds;
    size_t vertices = 0;
    for (const auto& mesh : dressing->meshes()) {
      kinds.insert(mesh->name);
      vertices += mesh->vertices.size();
    }
    EXPECT_TRUE(kinds.count("Markings") && kinds.count("Gantry") && kinds.count("Grandstands") &&
                kinds.count("Trees"));
    // Scenery stays a modest load for the renderer.
    EXPECT_LT(vertices, 400000u);
    // It comes in pieces of ground, so what is out of view or far away is left out: several
    // pieces of trees, none much larger than a 150 m square.
    size_t treePieces = 0;
    for (const auto& mesh : dressing->meshes()) {
      if (mesh->name != "Trees") continue;
      ++treePieces;
      Vector3 lo, hi;
      mesh->GetBounds(lo, hi);
      EXPECT_LT(std::max(hi.x - lo.x, hi.z - lo.z), 170.0f);
    }
    EXPECT_GT(treePieces, 3u);
    const TrackBuilder& builder = *dressing->gameObject()->GetComponent<TrackBuilder>();
    // Distance from the centre line to the outer edge of the run-off, where the track's flat
    // cross-section ends.
    const float clear = builder.roadWidth / 2 + builder.kerbWidth + builder.runoffWidth;
    for (const auto& mesh : dressing->meshes()) {
      if (mesh->name != "Trees") continue;
      // Each vertex is compared with all the route samples, so only every 37th is tried to keep
      // the test quick.
      for (size_t v = 0; v < mesh->vertices.size(); v += 37) {
        float nearest = Mathf::Infinity;
        for (const RouteSample& s : builder.samples()) {
          Vector3 d = s.position - mesh->vertices[v];
          // Height is dropped, so a tall crown above the road counts as close and not as far away.
          d.y = 0;
          nearest = std::min(nearest, d.magnitude());
        }
        ASSERT_GT(nearest, clear) << "a tree stands on the track";
      }
    }
    Transform* dressed = dressing->transform()->Find("Dressing");
    ASSERT_NE(dressed, nullptr);
    // Scenery must not change how a race runs, so no collider may sit on the root or on anything
    // below it.
    EXPECT_EQ(dressed->gameObject()->GetComponentInChildren<Collider>(), nullptr);
    EXPECT_EQ(dressed->childCount(), static_cast<int>(dressing->meshes().size()));
  }
}

TEST_F(TrackScenesTest, CoastlinesWetPatchIsAFlatMirrorJustAboveTheRoadWithTreesClearOfIt) {
  SceneManager::LoadScene("Coastline");
  StepFrames(2);
  TrackDressing* dressing = Object::FindObjectOfType<TrackDressing>();
  ASSERT_NE(dressing, nullptr);
  ASSERT_FALSE(dressing->wetPatches.empty());
  ASSERT_TRUE(dressing->Dress());
  EXPECT_EQ(Errors(), "");
  Transform* wet = dressing->transform()->Find("Dressing/Wet Patch");
  ASSERT_NE(wet, nullptr);
  SceneObject* o = wet->gameObject();
  EXPECT_EQ(o->layer(), Reflection::kNeverReflectedLayer) << "the water is not mirrored in itself";
  EXPECT_EQ(o->GetComponentInChildren<Collider>(), nullptr) << "races run the same without it";
  auto* mirror = o->GetComponent<Reflection>();
  ASSERT_NE(mirror, nullptr);
  auto* renderer = o->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial()->kind(), ShaderKind::Reflective);
  EXPECT_TRUE(renderer->sharedMaterial()->IsTransparent()) << "soft edges blend into the road";
  EXPECT_TRUE(renderer->sharedMaterial()->HasProperty("_ReflectionTex"));
  // With no tilt, the mesh's local plane is level in the world, and the single height of the
  // object can stand for the whole surface in the checks below.
  EXPECT_EQ(wet->up(), Vector3::up());

  // Flat in its object's plane, a couple of centimetres above every road point under it.
  const Mesh& mesh = *o->GetComponent<MeshFilter>()->mesh;
  const TrackBuilder& builder = *dressing->gameObject()->GetComponent<TrackBuilder>();
  // Alpha is the wetness. The two start at opposite ends of the 0 to 1 range, so the first vertex
  // replaces them or equals them.
  float wettest = 0, driest = 1;
  for (size_t v = 0; v < mesh.vertices.size(); ++v) {
    ASSERT_EQ(mesh.vertices[v].y, 0);
    wettest = std::max(wettest, mesh.colors[v].a);
    driest = std::min(driest, mesh.colors[v].a);
  }
  EXPECT_GT(wettest, 0.8f);
  EXPECT_EQ(driest, 0) << "the pools fade out at their rims";
  Vector3 lo, hi;
  mesh.GetBounds(lo, hi);
  // Flattened before measuring, so the radius is half the diagonal on the ground. A patch 6 by 8
  // gives a diagonal of 10 and a radius of 5, a circle that encloses the whole rectangle.
  lo.y = hi.y = 0;
  const Vector3 middle = wet->TransformPoint((lo + hi) * 0.5f);
  const float radius = Vector3::Distance(lo, hi) / 2;
  for (const RouteSample& s : builder.samples()) {
    Vector3 d = s.position - middle;
    d.y = 0;
    // Samples outside the circle are skipped, as the road may be at quite another height there.
    if (d.magnitude() > radius) continue;
    // High enough above the road not to flicker against it, low enough to look like water lying on
    // it.
    EXPECT_GT(wet->position().y, s.position.y + 0.01f);
    EXPECT_LT(wet->position().y, s.position.y + 0.1f);
  }
  for (const auto& m : dressing->meshes()) {
    if (m->name != "Trees") continue;
    // Here each vertex is tested, unlike in the test of all tracks, because only one circle has to
    // be compared.
    for (const Vector3& v : m->vertices) {
      Vector3 d = v - middle;
      d.y = 0;
      ASSERT_GT(d.magnitude(), radius) << "a tree stands in the wet patch";
    }
  }

  // The mirror's texture size follows the graphics level.
  for (auto [level, quality] : {std::pair{0, ReflectionQuality::Low},
                                {1, ReflectionQuality::Medium},
                                {3, ReflectionQuality::High}}) {
    QualitySettings::SetQualityLevel(level);
    // The component picks up the new level while frames run, so one must pass before it is read.
    StepFrames(1);
    EXPECT_EQ(mirror->reflectionQuality, quality) << "level " << level;
    // The lowest level draws no reflection; the middle one only what is near.
    EXPECT_EQ(mirror->isActiveAndEnabled(), level > 0) << "level " << level;
    // Only level 1 has a positive distance; at the other levels tested it must not be above zero.
    EXPECT_EQ(mirror->reflectionDistance > 0, level == 1) << "level " << level;
  }
  // The quality level is global and would otherwise carry over into later tests.
  QualitySettings::ResetToDefaults();
}

TEST_F(TrackScenesTest, AOneLapRaceOnEveryTrackEndsWithTheRacersOnTheGround) {
  // The opponent driver rides every vehicle, the player's too, as after a finish.
  for (const char* sceneName : {"Coastline", "Ridge", "Dustbowl"}) {
    SCOPED_TRACE(sceneName);
    log.Clear();
    // Stored before the scene loads, so that the race starts out with one lap.
    Store::Main().SetInt("Laps", 1);
    // Seeded again for each track, so a track's random numbers do not depend on which ones ran
    // before it.
    Random::InitState(7);
    SceneManager::LoadScene(sceneName);
    StepFrames(2);
    ASSERT_EQ(Runtime::Get().activeScene().name(), sceneName);
    SceneObject* player = SceneObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    // A Ref can be tested for an object that has since been destroyed, which a plain pointer
    // cannot. The loop below relies on this for all the racers.
    Ref<Statistics> playerStats = player->GetComponent<Statistics>();
    ASSERT_TRUE(playerStats);
    playerStats->AIMode();
    auto* builder = Object::FindObjectOfType<TrackBuilder>();
    ASSERT_NE(builder, nullptr);
    auto* circuit =
        RaceManager::instance->pathContainer->gameObject()->GetComponent<WaypointCircuit>();
    const bool walled = builder->barrierHeight > 0;
    // Measured to the far side of the wall, so touching or scraping the barrier is allowed and
    // only a racer that went through it fails.
    const float outerFace = builder->roadWidth / 2 + builder->kerbWidth + builder->runoffWidth +
                            builder->barrierThickness;

    // Once a simulated second: every racer is above the ground under it and, on walled
    // tracks, between the barriers.
    std::vector<Ref<Statistics>> racers;
    for (Statistics* s : Object::FindObjectsOfType<Statistics>()) racers.push_back(s);
    // Both start at zero and keep the worst value of the whole race over all racers, so each track
    // is judged once at the end.
    float lowest = 0;
    float widest = 0;
    float seconds = 0;
    // The time limit turns a player vehicle that gets stuck into a failed check instead of an
    // endless loop.
    while (!playerStats->finishedRace && seconds < 360) {
      RunSeconds(1);
      seconds += 1;
      for (const Ref<Statistics>& racer : racers) {
        if (!racer) continue;
        Vector3 at = racer->transform()->position();
        // The racer is projected onto the route first, then compared with the centre at that
        // distance: the height difference goes into lowest and the sideways offset, without
        // height, into widest.
        float along = DistanceAlong(*builder, at);
        Vector3 centre = circuit->GetRoutePoint(along).position;
        lowest = std::min(lowest, at.y - centre.y);
        widest = std::max(widest, (Vector3{at.x - centre.x, 0, at.z - centre.z}).magnitude());
      }
    }
    EXPECT_TRUE(playerStats->finishedRace) << "after " << seconds << " s";
    // One unit of slack below the centre line's height; a vehicle that drops through the ground
    // soon passes it.
    EXPECT_GT(lowest, -1.0f);
    if (walled) {
      EXPECT_LT(widest, outerFace);
    }
    EXPECT_EQ(Errors(), "");
  }
}

// What the opponent drivers read as the ground under the route: the road material everywhere but on
// the unpaved stretches, where it is the terrain's dirt (off-road, less grip).
TEST_F(TrackScenesTest, TheRouteReadsAsRoadExceptOnItsUnpavedStretches) {
  for (const char* sceneName : {"Coastline", "Ridge", "Dustbowl"}) {
    SCOPED_TRACE(sceneName);
    SceneManager::LoadScene(sceneName);
    StepFrames(3);
    ASSERT_EQ(Runtime::Get().activeScene().name(), sceneName);
    auto* builder = Object::FindObjectOfType<TrackBuilder>();
    ASSERT_NE(builder, nullptr);
    auto* circuit =
        RaceManager::instance->pathContainer->gameObject()->GetComponent<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    RouteSurface& ground = *RouteSurface::For(*circuit);
    const float length = circuit->distances.back();
    int unpaved = 0, offRoad = 0;
    for (float d = 0; d < length; d += 2.5f) {
      // A stretch's ends blend into the road over a few units: only clear cases count.
      auto in = [&](float at) {
        // Adding a lap before the remainder keeps distances before node 0 positive. On a lap of
        // 2000, -8 becomes 1992 and the fraction 0.996, while 2004 wraps to 4 and 0.002.
        float fraction = std::fmod(at + length, length) / length;
        for (const TrackStretch& stretch : builder->stretches)
          if (!stretch.paved && stretch.Contains(fraction)) return true;
        return false;
      };
      const bool off = in(d);
      // The point counts only if the places 8 before and 8 after it agree with it, which leaves
      // out the blended ends of a stretch.
      if (off != in(d - 8) || off != in(d + 8)) continue;
      SCOPED_TRACE(d);
      // The answer carries both an off-road flag and a grip factor, and the two must agree: full
      // grip of exactly 1 on the road, less than 1 off it.
      SurfaceManager::SurfaceGrip s = ground.SurfaceAt(d);
      EXPECT_EQ(s.offRoad, off);
      if (off) {
        EXPECT_LT(s.grip, 1);
      } else {
        EXPECT_FLOAT_EQ(s.grip, 1);
      }
      unpaved += off ? 1 : 0;
      offRoad += s.offRoad ? 1 : 0;
    }
    // Checked in both directions: Dustbowl must have unpaved points that survive the filter, and
    // the other two tracks must have none.
    EXPECT_EQ(unpaved > 0, std::string(sceneName) == "Dustbowl");
    EXPECT_EQ(offRoad, unpaved);
  }
}

}  // namespace
}  // namespace apex
