// The cinematic, orbit and minimap cameras: the nearest trackside position (the first on a tie)
// and the zoom it eases towards, no movement without positions, the orbit's circle in real time,
// and the minimap's follow flags.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/cinematic_camera.h"
#include "camera/minimap_follow_target.h"
#include "camera/orbit_around_camera.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class SceneCamerasTest : public testing::RuntimeTest {
 protected:
  SceneObject* Player(const Vector3& at) {
    SceneObject* p = SceneObject::Create("Player");
    p->tag = "Player";
    p->transform()->SetPosition(at);
    return p;
  }
  /// A parent with one child position per point, in order.
  Transform* Positions(std::initializer_list<Vector3> points) {
    SceneObject* parent = SceneObject::Create("CameraPositions");
    for (const Vector3& p : points) {
      SceneObject* c = SceneObject::Create("Position");
      c->transform()->SetParent(parent->transform(), false);
      c->transform()->SetPosition(p);
    }
    return parent->transform();
  }
};

TEST_F(SceneCamerasTest, CinematicJumpsToTheNearestPositionAndZoomsWithDistance) {
  struct Case {
    Vector3 target;
    size_t expected;   ///< index of the position used
    float wantedFov;   ///< what the zoom eases towards
  };
  const Case cases[] = {
      {{0, 0, 15}, 0, 30},     // 15 m from the first: as close as 30 m or nearer reads 30°
      {{100, 0, 120}, 1, 52.5f},  // 120 m from the second
      {{50, 0, 0}, 0, 60 - 30 * 30 / 50.0f},  // 50 m from both: the first listed stays
  };
  for (const Case& c : cases) {
    Runtime::Get().Reset();
    SceneObject* player = Player(c.target);
    Transform* parent = Positions({{0, 0, 0}, {100, 0, 0}});
    SceneObject* cam = SceneObject::Create("Cinematic");
    Camera* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 60;
    auto* cinematic = cam->AddComponent<CinematicCamera>();
    cinematic->CameraPositionsParent = parent;
    StepFrames(1, 0.25f);
    ASSERT_EQ(cinematic->cameraPositions.size(), 2u);
    Transform* chosen = cinematic->cameraPositions[c.expected].get();
    EXPECT_EQ(cinematic->GetClosestCameraPosition(), chosen);
    EXPECT_EQ(cam->transform()->position(), chosen->position());
    Vector3 toTarget = (player->transform()->position() - chosen->position()).normalized();
    EXPECT_GT(Vector3::Dot(cam->transform()->forward(), toTarget), 0.999f);
    // One step of a quarter of a real second covers a quarter of the way from 60.
    EXPECT_NEAR(camera->fieldOfView, 60 + (c.wantedFov - 60) * 0.25f, 0.05f);
  }
}

TEST_F(SceneCamerasTest, CinematicWithoutPositionsNeverMovesAndZoomsWhilePaused) {
  Player({10, 0, 10});
  SceneObject* cam = SceneObject::Create("Cinematic");
  cam->transform()->SetPosition({1, 2, 3});
  cam->AddComponent<Camera>();
  cam->AddComponent<CinematicCamera>();
  StepFrames(5);
  EXPECT_EQ(cam->transform()->position(), (Vector3{1, 2, 3}));

  Runtime::Get().Reset();
  Player({0, 0, 15});
  SceneObject* paused = SceneObject::Create("Cinematic");
  Camera* camera = paused->AddComponent<Camera>();
  camera->fieldOfView = 60;
  paused->AddComponent<CinematicCamera>()->CameraPositionsParent = Positions({{0, 0, 0}});
  Time::timeScale = 0;
  StepFrames(30);
  Time::timeScale = 1;
  EXPECT_LT(camera->fieldOfView, 55) << "the zoom runs on real time";
}

TEST_F(SceneCamerasTest, OrbitCirclesOnceEverySeventyTwoSecondsSevenMetresOutAndOneUp) {
  SceneObject* player = Player({5, 0, -5});
  SceneObject* cam = SceneObject::Create("Orbit");
  auto* orbit = cam->AddComponent<OrbitAroundCamera>();
  StepFrames(60, 0.3f);  // 18 s: a quarter turn
  EXPECT_NEAR(orbit->angle(), 90, 0.01f);
  Vector3 off = cam->transform()->position() - player->transform()->position();
  EXPECT_NEAR(off.y, 1, 1e-4f);
  EXPECT_NEAR(std::hypot(off.x, off.z), 7, 1e-3f);
  EXPECT_NEAR(off.x, -7, 1e-3f) << "a yaw of 90° puts the camera at -x, looking along +x";
  Vector3 look = (player->transform()->position() - cam->transform()->position()).normalized();
  EXPECT_GT(Vector3::Dot(cam->transform()->forward(), look), 0.999f);
}

TEST_F(SceneCamerasTest, MinimapFollowsOnlyWhatItsFlagsAsk) {
  struct Case {
    bool position, rotation;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    Runtime::Get().Reset();
    SceneObject* player = Player({30, 4, 40});
    player->transform()->SetEulerAngles({0, 75, 0});
    SceneObject* cam = SceneObject::Create("Minimap");
    cam->transform()->SetPosition({1, 50, 2});
    cam->transform()->SetEulerAngles({90, 0, 0});
    auto* follow = cam->AddComponent<MinimapFollowTarget>();
    follow->followPosition = c.position;
    follow->followRotation = c.rotation;
    StepFrames(2);
    Vector3 p = cam->transform()->position();
    if (c.position) {
      EXPECT_EQ(p, (Vector3{30, 100, 40}));
    } else {
      EXPECT_EQ(p, (Vector3{1, 50, 2}));
    }
    Vector3 down = cam->transform()->forward();
    EXPECT_NEAR(down.y, -1, 1e-3f) << "still looking straight down";
    Vector3 up = cam->transform()->up();
    float yaw = std::atan2(up.x, up.z) * 57.29578f;
    EXPECT_NEAR(yaw, c.rotation ? 75 : 0, 0.1f);
  }
}

}  // namespace
}  // namespace apex
