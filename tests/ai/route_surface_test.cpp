// The ground along a route and the pace it allows: samples matched in the surface table as a
// wheel matches them (material, then terrain layer), least tyre grip over a span with wrapping,
// and the opponent driver keeping below its top speed ahead of loose ground on road tyres only.
#include "ai/route_surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/opponent_control.h"
#include "ai/progress_tracker.h"
#include "ai/waypoint_circuit.h"
#include "platform/core/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_material.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"
#include "race/statistics.h"
#include "support/runtime_fixture.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/surface_manager.h"
#include "vehicle/wheels.h"

namespace apex {
namespace {

std::shared_ptr<PhysicsMaterial> Material(const std::string& name) {
  auto material = std::make_shared<PhysicsMaterial>();
  material->name = name;
  return material;
}

/// A route out along x from 10 to 190 and straight back (360 units round), over a terrain whose
/// west half is grass and east half dirt; an asphalt slab covers the terrain from x 0 to 102.
/// Going out, distances 0..92 are on asphalt and 92..180 on dirt; coming back, 180..268 on dirt
/// and 268..360 on asphalt. No sample falls on the slab's edge.
class RouteSurfaceTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Physics::ResetSettings();
    const int ground = Layers::NameToLayer("Ground");

    SceneObject* land = SceneObject::Create("Terrain", false);
    land->SetLayer(ground);
    auto* terrain = land->AddComponent<Terrain>();
    terrain->size = {200, 10, 100};
    terrain->layers = {"grass", "dirt"};
    terrain->SetAlphamap(2, 1, {1, 0, 0, 1});
    land->AddComponent<TerrainCollider>()->sharedMaterial = Material("Grass");
    land->SetActive(true);

    SceneObject* slab = SceneObject::Create("Road");
    slab->SetLayer(ground);
    slab->transform()->SetPosition({51, 0.1f, 50});
    auto* road = slab->AddComponent<BoxCollider>();
    road->size = {102, 0.2f, 20};
    road->sharedMaterial = Material("Asphalt");

    route = SceneObject::Create("Route", false);
    circuit = route->AddComponent<WaypointCircuit>();
    int n = 0;
    for (const Vector3& p : {Vector3{10, 1, 50}, Vector3{190, 1, 50}}) {
      SceneObject* wp = SceneObject::Create("WP" + std::to_string(n++));
      wp->transform()->SetParent(route->transform());
      wp->transform()->SetPosition(p);
      circuit->waypointList.items.emplace_back(wp->transform());
    }
    route->SetActive(true);
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    Physics::ResetSettings();
  }

  SurfaceManager* MakeTable() {
    auto* table = SceneObject::Create("Surfaces")->AddComponent<SurfaceManager>();
    SurfaceManager::PhysicMaterialSurface asphalt;
    asphalt.physicMaterial = Material("Asphalt");
    asphalt.grip = 1;
    table->physicMaterialSurface.push_back(asphalt);
    SurfaceManager::PhysicMaterialSurface grass;  // the terrain's own material
    grass.physicMaterial = Material("Grass");
    grass.surfaceType = SurfaceManager::SurfaceType::OffRoad;
    grass.grip = 0.7f;
    table->physicMaterialSurface.push_back(grass);
    SurfaceManager::TerrainSurface dirt;
    dirt.texture = "dirt";
    dirt.surfaceType = SurfaceManager::SurfaceType::OffRoad;
    dirt.grip = 0.75f;
    dirt.rollingResistance = 0.04f;
    table->terrainSurfaceTypes.push_back(dirt);
    return table;
  }

  SceneObject* route = nullptr;
  WaypointCircuit* circuit = nullptr;
};

TEST_F(RouteSurfaceTest, SamplesTheGroundUnderTheRouteAsAWheelWouldMatchIt) {
  MakeTable();
  // A racer standing on the road is not ground.
  SceneObject* racer = SceneObject::Create("Racer");
  racer->transform()->SetPosition({40, 1, 50});
  racer->AddComponent<BoxCollider>()->size = {2, 2, 4};
  StepFrames(1);
  RouteSurface* surface = RouteSurface::For(*circuit);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(RouteSurface::For(*circuit), surface) << "one per route";
  struct Case {
    float distance;
    float grip;
    bool offRoad;
  };
  for (Case c :
       {Case{0, 1, false}, Case{30, 1, false}, Case{120, 0.75f, true}, Case{250, 0.75f, true},
        Case{300, 1, false}, Case{120 + 360, 0.75f, true}, Case{30 - 720, 1, false}}) {
    SCOPED_TRACE(c.distance);
    SurfaceManager::SurfaceGrip s = surface->SurfaceAt(c.distance);
    EXPECT_FLOAT_EQ(s.grip, c.grip);
    EXPECT_EQ(s.offRoad, c.offRoad);
  }
  EXPECT_FLOAT_EQ(surface->SurfaceAt(120).rollingResistance, 0.04f);
  EXPECT_EQ(surface->sampleCount(), 72);
}

TEST_F(RouteSurfaceTest, LeastTyreGripOverASpanAppliesTheTyresOffRoadFactorAndWraps) {
  MakeTable();
  StepFrames(1);
  RouteSurface& surface = *RouteSurface::For(*circuit);
  struct Case {
    float distance, span, offRoadGrip, least;
  };
  for (Case c : {Case{10, 40, 1, 1},           // all on asphalt
                 Case{60, 40, 1, 0.75f},       // reaches the dirt
                 Case{60, 40, 1.2f, 0.9f},     // knobbly tyres grip better there
                 Case{60, 20, 1.2f, 1},        // stops short of it
                 Case{340, 40, 1, 1},          // over the end of the loop onto asphalt
                 Case{150, 0, 1.5f, 1.125f},   // a better-than-road tyre is not capped
                 Case{0, 10000, 1, 0.75f}}) {  // the whole loop, once
    SCOPED_TRACE(std::to_string(c.distance) + " + " + std::to_string(c.span));
    EXPECT_FLOAT_EQ(surface.LeastTyreGrip(c.distance, c.span, c.offRoadGrip), c.least);
  }
}

TEST_F(RouteSurfaceTest, WithoutASurfaceTableEverySampleIsAGoodRoad) {
  StepFrames(1);
  RouteSurface& surface = *RouteSurface::For(*circuit);
  EXPECT_EQ(surface.sampleCount(), 0) << "nothing is sampled before the first query";
  EXPECT_FLOAT_EQ(surface.LeastTyreGrip(0, 400, 1), 1);
  EXPECT_FALSE(surface.SurfaceAt(120).offRoad);
  EXPECT_EQ(surface.sampleCount(), 72);
}

/// An opponent on a bike stand-in (controller switched off, top speed 100) with one tyre of the
/// given off-road grip, placed on the route by its progress distance.
struct Driver {
  SceneObject* root = nullptr;
  Rigidbody* body = nullptr;
  ProgressTracker* progress = nullptr;
  OpponentControl* ai = nullptr;
};

Driver MakeDriver(float offRoadGrip, float fullPaceGrip) {
  Driver d;
  d.root = SceneObject::Create("Opponent", false);
  d.root->transform()->SetPosition({10, 30, 50});
  d.body = d.root->AddComponent<Rigidbody>();
  d.body->useGravity = false;
  d.root->AddComponent<Statistics>();
  d.progress = d.root->AddComponent<ProgressTracker>();
  auto* bike = d.root->AddComponent<Motorbike_Controller>();
  bike->SetEnabled(false);
  bike->topSpeed = 100;
  SceneObject* tyre = SceneObject::Create("Tyre");
  tyre->transform()->SetParent(d.root->transform(), false);
  tyre->AddComponent<Wheels>()->offRoadGrip = offRoadGrip;
  d.ai = d.root->AddComponent<OpponentControl>();
  d.ai->difficulty = OpponentControl::AiDifficulty::Custom;
  d.ai->fullPaceGrip = fullPaceGrip;
  d.root->SetActive(true);
  return d;
}

TEST_F(RouteSurfaceTest, TheDriverSlowsAheadOfLooseGroundOnRoadTyresAndKeepsPaceOnKnobblyOnes) {
  MakeTable();
  Driver road = MakeDriver(1, 0.9f);
  Driver knobbly = MakeDriver(1.2f, 0.9f);
  Driver heedless = MakeDriver(1, 0);
  StepFrames(1);
  struct Case {
    float distance;  ///< progress along the route
    float speed;     ///< world units per second; the look-ahead grows with it
    float roadPace, knobblyPace;
  };
  for (Case c : {Case{20, 0, 1, 1},              // asphalt well ahead
                 Case{85, 0, 0.75f / 0.9f, 1},   // 10 units ahead reach the dirt
                 Case{50, 20, 0.75f / 0.9f, 1},  // 1.5 s at 20 units/s reach it too
                 Case{50, 5, 1, 1},              // but not at walking pace
                 Case{200, 0, 0.75f / 0.9f, 1}}) {
    SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.speed));
    for (Driver* d : {&road, &knobbly, &heedless}) {
      d->progress->progressDistance = c.distance;
      d->body->SetVelocity({c.speed, 0, 0});
    }
    StepFrames(1);
    EXPECT_NEAR(road.ai->surfacePace, c.roadPace, 1e-5f);
    EXPECT_NEAR(road.ai->topSpeed, 100 * c.roadPace, 1e-3f);
    EXPECT_NEAR(knobbly.ai->surfacePace, c.knobblyPace, 1e-5f);
    EXPECT_FLOAT_EQ(heedless.ai->surfacePace, 1) << "a full-pace grip of 0 turns it off";
  }
  EXPECT_FLOAT_EQ(road.ai->tyreOffRoadGrip, 1);
  EXPECT_FLOAT_EQ(knobbly.ai->tyreOffRoadGrip, 1.2f);
}

}  // namespace
}  // namespace apex
