// Riding targets of the bundled vehicles: on flat ground they accelerate briskly, brake hard
// without flipping and turn at full lock at 80 km/h without rolling over; on a bundled track a
// small driver takes each round a lap on its wheels, reaching 90 % of its top speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/ai_types.h"
#include "ai/opponent_control.h"
#include "ai/waypoint_circuit.h"
#include "camera/child_camera_position.h"
#include "input/player_control.h"
#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/content/resources.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_system.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "route_driver.h"
#include "support/bundled_content.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"
#include "vehicle/vehicle_math.h"
#include "vehicle_rig.h"

namespace apex {
namespace {

// One row names both versions of a vehicle: templatePath is opened with LoadTemplate and gives the
// opponent's version, playerResource is loaded by name and gives the player's. cornerGrip reaches
// the RouteDriver in the lap test and plays no part in the flat-ground tests.
struct BundledVehicle {
  const char* templatePath;
  const char* playerResource;
  float cornerGrip;  ///< what the test driver plans bends with, m/s²
};

// Apart from the surface table test, every test below loops over these rows, so a new row has to
// meet all their limits: acceleration, braking, full lock, slipstream and a lap of each track.
constexpr BundledVehicle kVehicles[] = {
    {"templates/vehicles/road_bike", "PlayerVehicles/RoadBike", 8.5f},
    {"templates/vehicles/dirt_bike", "PlayerVehicles/DirtBike", 8.5f},
    {"templates/vehicles/coupe", "PlayerVehicles/Coupe", 8.5f},
    {"templates/vehicles/hatch", "PlayerVehicles/Hatch", 8.5f},
};

class HandlingTest : public testing::VehicleTest {
 protected:
  // The base fixture comes up first, then the bundled content that the templates are loaded from.
  // A failed assertion here makes gtest skip the test body, while TearDown still runs.
  void SetUp() override {
    VehicleTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
  }
  // Reverse order of SetUp: the content is released before the base fixture is taken down.
  void TearDown() override {
    testing::ReleaseBundledContent();
    VehicleTest::TearDown();
  }

  /// A copy of the template standing at `position`, facing `forward`.
  VehicleController* Spawn(const char* path, const Vector3& position, const Vector3& forward) {
    // A gtest ASSERT needs a function returning void, so this one records the failure with EXPECT
    // and returns null. Callers therefore assert on the result before using it.
    SceneObject* original = Resources::LoadTemplate(path);
    EXPECT_NE(original, nullptr) << path;
    if (!original) return nullptr;
    SceneObject* copy = Object::Instantiate(original, position, Quaternion::LookRotation(forward));
    // The tests drive the vehicles themselves.
    if (auto* opponent = copy->GetComponent<OpponentControl>()) opponent->SetEnabled(false);
    auto* vehicle = copy->GetComponent<VehicleController>();
    EXPECT_NE(vehicle, nullptr) << path;
    return vehicle;
  }
  // Cosine of the angle between the vehicle's up axis and the world's, so pitch and roll both
  // lower it: 1 is upright, 0 lies on its side, negative is upside down. The limits used below,
  // 0.95, 0.9 and 0.8, allow tilts of about 18, 26 and 37 degrees.
  static float Uprightness(const VehicleController& v) {
    return Vector3::Dot(v.transform()->up(), Vector3::up());
  }
  // The y part of the unit forward vector is the sine of the pitch, so 0.342 gives 20 degrees,
  // positive with the nose up. The clamp matters because rounding can push y slightly past 1,
  // where asin returns NaN.
  static float PitchDegrees(const VehicleController& v) {
    return std::asin(Mathf::Clamp(v.transform()->forward().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
};

// Inspects the loaded objects directly, without spawning copies, so the enabled flags are those
// stored in the content. Spawn switches OpponentControl off and would hide that difference.
TEST_F(HandlingTest, PlayerVersionsAreTaggedTemplatesOfTheSameVehicles) {
  for (const BundledVehicle& v : kVehicles) {
    SceneObject* player = Resources::Load<SceneObject>(v.playerResource);
    ASSERT_NE(player, nullptr) << v.playerResource;
    EXPECT_EQ(player->tag, "Player");
    EXPECT_NE(player->GetComponent<VehicleController>(), nullptr);
    EXPECT_NE(player->GetComponent<Statistics>(), nullptr);
    EXPECT_FALSE(player->GetComponent<Statistics>()->racerDetails.vehicleName.empty());
    // The player rides it; the opponent driver only takes over when the race hands it over.
    EXPECT_NE(player->GetComponent<PlayerControl>(), nullptr);
    ASSERT_NE(player->GetComponent<OpponentControl>(), nullptr);
    EXPECT_FALSE(player->GetComponent<OpponentControl>()->enabled());
    SceneObject* opponent = Resources::LoadTemplate(v.templatePath);
    ASSERT_NE(opponent, nullptr);
    EXPECT_TRUE(opponent->GetComponent<OpponentControl>()->enabled());
    EXPECT_EQ(opponent->GetComponent<PlayerControl>(), nullptr);
    EXPECT_GE(opponent->GetComponentsInChildren<ChildCameraPosition>(true).size(), 2u);
  }
}

// No step runs between spawning and checking, so all of this must already be in place when
// Instantiate returns. It also lets the copies of successive rounds share one position without
// colliding.
TEST_F(HandlingTest, EngineLoopRunsAndNitroWaitsAfterSetup) {
  for (const BundledVehicle& entry : kVehicles) {
    SCOPED_TRACE(entry.templatePath);
    VehicleController* v = Spawn(entry.templatePath, {0, 50, 0}, Vector3::forward());
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->engineAudioSource.get(), nullptr);
    ASSERT_NE(v->engineSound, nullptr);
    EXPECT_EQ(v->engineAudioSource->clip, v->engineSound);
    EXPECT_TRUE(v->engineAudioSource->isPlaying());
    EXPECT_TRUE(v->engineAudioSource->loop);
    ASSERT_NE(v->nitroAudioSource.get(), nullptr);
    EXPECT_EQ(v->nitroAudioSource->clip, v->nitroSound);
    EXPECT_FALSE(v->nitroAudioSource->isPlaying());
    EXPECT_EQ(v->crashSounds.size(), 3u);
    EXPECT_FALSE(v->brakelightGroup->activeSelf());
    EXPECT_TRUE(v->nitroGroup->activeSelf());
  }
}

TEST_F(HandlingTest, SurfaceTableTemplateResolvesItsMaterialsAndParticles) {
  SceneObject* surfaces = Resources::LoadTemplate("templates/world/surfaces");
  ASSERT_NE(surfaces, nullptr);
  auto* table = surfaces->GetComponent<SurfaceManager>();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->physicMaterialSurface.size(), 3u);
  ASSERT_EQ(table->terrainSurfaceTypes.size(), 3u);
  for (const auto& entry : table->physicMaterialSurface) {
    ASSERT_NE(entry.physicMaterial, nullptr) << entry.surfaceName;
    EXPECT_EQ(entry.physicMaterial->name, entry.surfaceName);
    ASSERT_NE(entry.skidParticle.get(), nullptr) << entry.surfaceName;
    EXPECT_NE(entry.skidParticle->GetComponent<ParticleSystem>(), nullptr);
    // Only the road takes skid marks; grass and mud are off-road.
    EXPECT_EQ(entry.allowSkidmark, entry.surfaceName == "Asphalt");
    EXPECT_EQ(entry.surfaceType == SurfaceManager::SurfaceType::OffRoad,
              entry.surfaceName != "Asphalt");
  }
  EXPECT_NE(table->physicMaterialSurface[0].skidSound, nullptr);
  for (const auto& entry : table->terrainSurfaceTypes) {
    EXPECT_FALSE(entry.texture.empty());
    EXPECT_FALSE(entry.allowSkidmark);
  }
  EXPECT_NE(surfaces->GetComponentInChildren<Skidmark>(true), nullptr);
}

// The three phases run on one vehicle without a respawn: braking starts from the speed the
// acceleration reached, and the turn from wherever braking ended. The ground reaches from z -2000
// to 2000, so a start at -1900 leaves 3900 m ahead.
TEST_F(HandlingTest, FlatGroundAccelerationBrakingAndFullLockTurn) {
  for (const BundledVehicle& entry : kVehicles) {
    SCOPED_TRACE(entry.templatePath);
    // Each round begins with a reset runtime, so the ground and its material are made again inside
    // the loop.
    Runtime::Get().Reset();
    testing::MakeGround("Ground", {0, 0, 0}, {4000, 1, 4000}, 0, testing::MakeMaterial("Asphalt"));
    VehicleController* v = Spawn(entry.templatePath, {0, 0.05f, -1900}, Vector3::forward());
    ASSERT_NE(v, nullptr);
    // The vehicle is placed slightly above the ground and gets a second to settle before any
    // throttle.
    Seconds(1);
    float top = v->topSpeed;
    v->controllable = true;
    v->motorInput = 1;
    // Accelerate: time to 100 km/h and to 90 % of the top speed.
    float t = 0, to100 = -1, to90 = -1, minUp = 1;
    // Ends at 90 % of top speed or after 40 s. A mark never reached keeps its -1, which the checks
    // for a value above 0 then report.
    while (t < 40 && to90 < 0) {
      Steps(1);
      t += kStep;
      float kmh = v->rigid->velocity().magnitude() * 3.6f;
      if (to100 < 0 && kmh >= 100) to100 = t;
      if (v->currentSpeed >= 0.9f * top) to90 = t;
      minUp = std::min(minUp, Uprightness(*v));
    }
    std::printf("%s: 0-100 km/h %.2f s, 90%% of top %.2f s\n", entry.templatePath, to100, to90);
    EXPECT_GT(to100, 0);
    EXPECT_LT(to100, 9);
    EXPECT_GT(to90, 0);
    EXPECT_GT(minUp, 0.95f);
    // Brake hard from there: it stops quickly and the nose stays down.
    v->motorInput = 0;
    v->brakeInput = 1;
    float startSpeed = v->rigid->velocity().magnitude();
    float stopTime = 0, maxPitch = 0;
    // Stopping counts as falling to 1 m/s, and the 20 s limit ends the loop for a vehicle that
    // does not get there.
    while (v->rigid->velocity().magnitude() > 1 && stopTime < 20) {
      Steps(1);
      stopTime += kStep;
      maxPitch = std::max(maxPitch, std::fabs(PitchDegrees(*v)));
      // minUp carries on from the acceleration phase, so the check after braking covers both.
      minUp = std::min(minUp, Uprightness(*v));
    }
    // Average over the whole stop: 50 m/s lost in 5 s gives 10. Running into the time limit from
    // 60 m/s would give 3 and fail the check.
    float decel = startSpeed / stopTime;
    std::printf("  braking from %.1f m/s: %.2f s (%.1f m/s2), max pitch %.1f deg\n", startSpeed,
                stopTime, decel, maxPitch);
    EXPECT_GT(decel, 6);
    EXPECT_LT(maxPitch, 20);
    EXPECT_GT(minUp, 0.95f);
    v->brakeInput = 0;
    // Full lock at 80 km/h.
    v->motorInput = 1;
    while (v->rigid->velocity().magnitude() * 3.6f < 80) Steps(1);
    v->steerInput = 1;
    float turnMinUp = 1;
    for (int i = 0; i < 200; ++i) {
      float kmh = v->rigid->velocity().magnitude() * 3.6f;
      // Switching the throttle on below 80 km/h and off above it holds the speed near 80, since
      // the turn itself costs speed.
      v->motorInput = kmh < 80 ? 1.0f : 0.0f;
      Steps(1);
      turnMinUp = std::min(turnMinUp, Uprightness(*v));
    }
    int grounded = 0;
    // Contacts are counted once, after the last step, and compared with the vehicle's own wheel
    // list, so the check fits any number of wheels.
    for (const Ref<PhysicsWheel>& w : v->wheelcolliderList) grounded += w->isGrounded() ? 1 : 0;
    std::printf("  full lock at 80 km/h: min uprightness %.3f, grounded wheels %d, speed %.0f\n",
                turnMinUp, grounded, v->rigid->velocity().magnitude() * 3.6f);
    EXPECT_GT(turnMinUp, 0.9f);
    EXPECT_EQ(grounded, static_cast<int>(v->wheelcolliderList.size()));
  }
}

// The slipstream ray of every bundled vehicle meets a racer ahead on the same road (it once ran
// along the road surface and never did): riding at full throttle behind a leader gains the
// slipstream's pull over the same run in clean air.
TEST_F(HandlingTest, SlipstreamPullsBehindALeaderAndNotInCleanAir) {
  constexpr int kPullSteps = 10;
  for (const BundledVehicle& entry : kVehicles) {
    SCOPED_TRACE(entry.templatePath);
    float gain[2] = {};  // clean air, behind a leader
    float strength = 0;
    // Round 0 rides alone and round 1 behind a leader, with everything else equal, so the
    // difference between the two gains is the slipstream's share.
    for (int leader = 0; leader < 2; ++leader) {
      Runtime::Get().Reset();
      testing::MakeGround("Ground", {0, 0, 0}, {400, 1, 4000}, 0, testing::MakeMaterial("Asphalt"));
      VehicleController* v = Spawn(entry.templatePath, {0, 0.05f, -1000}, Vector3::forward());
      ASSERT_NE(v, nullptr);
      if (leader) {
        // The leader stands 16 m ahead without throttle. At 25 m/s and a 0.02 s step, the 11 steps
        // cover about 5.5 m, so the follower does not reach it.
        ASSERT_NE(Spawn(entry.templatePath, {0, 0.05f, -984}, Vector3::forward()), nullptr);
      }
      Seconds(1);
      v->controllable = true;
      v->motorInput = 1;
      v->rigid->SetVelocity(v->transform()->forward() * 25);  // above 40 in either speed unit
      Steps(1);
      // Speed along the vehicle's own heading, taken one step after the velocity was set, so that
      // first step stays out of both gains.
      float before = Vector3::Dot(v->rigid->velocity(), v->transform()->forward());
      Steps(kPullSteps);
      gain[leader] = Vector3::Dot(v->rigid->velocity(), v->transform()->forward()) - before;
      strength = v->slipstreamStrength;
    }
    // Treats the strength as an acceleration: 10 m/s² over ten steps of 0.02 s adds 2 m/s, and the
    // check then accepts 1.6 to 2.4.
    float pull = strength * kStep * kPullSteps;
    EXPECT_NEAR(gain[1] - gain[0], pull, 0.2f * pull)
        << "clean air " << gain[0] << ", behind a leader " << gain[1];
  }
}

TEST_F(HandlingTest, ALapOfEveryBundledTrackOnItsWheels) {
  struct Track {
    const char* scene;
    bool hasLongStraight;  ///< long enough to reach 90 % of the top speed
  };
  for (auto [track, hasLongStraight] :
       {Track{"Coastline", true}, {"Ridge", true}, {"Dustbowl", false}}) {
    for (const BundledVehicle& entry : kVehicles) {
      SCOPED_TRACE(std::string(track) + " " + entry.templatePath);
      SceneManager::LoadScene(track);
      Steps(2);
      // The lambda after the stream operator runs only if the assertion fails, and then adds the
      // log to the message to show why the scene did not load.
      ASSERT_EQ(Runtime::Get().activeScene().name(), track) << [&] {
        std::string lines;
        for (const LogEntry& e : log.entries()) lines += e.text + "\n";
        return lines;
      }();
      // Adds the surface table only when the scene brings none, so there are never two from this
      // step.
      if (!Object::FindObjectOfType<SurfaceManager>())
        Object::Instantiate(Resources::LoadTemplate("templates/world/surfaces"));
      auto* route = RaceManager::instance->pathContainer->GetComponent<WaypointCircuit>();
      ASSERT_NE(route, nullptr);
      // The last entry of the route's distances serves as the lap length that the driver's
      // travelled distance is measured against.
      float length = route->distances.back();
      WaypointCircuit::RoutePoint start = route->GetRoutePoint(0);
      VehicleController* v =
          Spawn(entry.templatePath, start.position + Vector3(0, 0.3f, 0), start.direction);
      ASSERT_NE(v, nullptr);
      // Spawn has switched the opponent driver off, so this component does the driving. It gets
      // its circuit and grip before the next step runs.
      auto* driver = v->gameObject()->AddComponent<testing::RouteDriver>();
      driver->circuit = route;
      driver->cornerGrip = entry.cornerGrip;
      float t = 0;
      // Progress is looked at every 50 steps, counted as one second, which holds for a 0.02 s
      // step. A vehicle that is stuck leaves the loop at 300 and fails the distance check below.
      while (driver->travelled < length && t < 300) {
        Steps(50);
        t += 1;
      }
      std::printf(
          "%s %s: lap %.0f/%.0f m in %.0f s, top %.0f of %.0f, upright %.2f, offset %.1f, "
          "airborne steps %d\n",
          track, entry.templatePath, driver->travelled, length, t, driver->maxDisplaySpeed,
          v->topSpeed, driver->minUprightness, driver->maxOffset, driver->airborneSteps);
      EXPECT_GE(driver->travelled, length);
      EXPECT_GT(driver->minUprightness, 0.8f);
      if (hasLongStraight) {
        EXPECT_GE(driver->maxDisplaySpeed, 0.9f * v->topspeedCache);
      }
      EXPECT_LT(driver->maxOffset, 8);
    }
  }
}

}  // namespace
}  // namespace apex
