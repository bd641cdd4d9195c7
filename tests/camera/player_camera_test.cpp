// The player camera: chase distance with speed, the vehicle's viewpoints, look requests, the
// first-person orbit and a paused frame; and the camera manager's switching.
#include "camera/player_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/camera_manager.h"
#include "camera/child_camera_position.h"
#include "input/player_input_fixture.h"
#include "platform/core/mathf.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "race/race_manager.h"
#include "replay/replay_manager.h"

namespace apex {
namespace {

/// A replay that is playing back, as far as the cameras can tell.
class PlayingReplay : public ReplayManager {
  APEX_COMPONENT(PlayingReplay)

 public:
  // Takes the place of the base class's start-up: publishing itself as the shared instance and
  // reporting Playing is all the camera code needs to see, so nothing has to be recorded first.
  void Awake() override {
    instance = this;
    replayState = ReplayState::Playing;
  }
  // Recording is switched off so that the state set in Awake stays at Playing.
  void GetRacersAndStartRecording(const std::vector<Statistics*>&) override {}
  void StopRecording() override {}
};

// Leaves height out, so the chase distance can be checked separately from the camera's height
// above the target.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Provides an input manager and a camera rig, while each test builds its own target, because
// heading and viewpoints differ. The members are plain pointers into the scene and go stale on a
// runtime reset, so tests that reset in a loop call SetUp again to refill them.
class PlayerCameraTest : public testing::PlayerInputTest {
 protected:
  void SetUp() override {
    PlayerInputTest::SetUp();
    // Physics settings are global, so they are put back both before and after each test.
    Physics::ResetSettings();
    manager = MakeManager();
    SceneObject* rig = SceneObject::Create("PlayerCamera");
    camera = rig->AddComponent<Camera>();
    follow = rig->AddComponent<PlayerCamera>();
  }
  void TearDown() override {
    PlayerInputTest::TearDown();
    Physics::ResetSettings();
  }

  /// The player's vehicle at `position` heading `yaw`, floating (no gravity, no drag), with the
  /// viewpoints given by their modes: "Hood", "Cockpit", ... in that order.
  SceneObject* MakeTarget(const Vector3& position, float yaw,
                          const std::vector<CameraMode>& viewpoints = {}) {
    // Kept inactive while it is put together, so the tag, body and viewpoints are all in place
    // when the vehicle wakes.
    SceneObject* vehicle = SceneObject::Create("Player", false);
    vehicle->tag = "Player";
    vehicle->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    body = vehicle->AddComponent<Rigidbody>();
    body->useGravity = false;
    SceneObject* shape = SceneObject::Create("Body");
    // Passing false keeps the local pose, so the child sits at the vehicle's origin whatever the
    // vehicle's position and heading. The viewpoints below rely on the same.
    shape->transform()->SetParent(vehicle->transform(), false);
    shape->AddComponent<BoxCollider>()->size = {1, 1, 2};
    for (size_t k = 0; k < viewpoints.size(); ++k) {
      SceneObject* point = SceneObject::Create("View " + std::to_string(k));
      point->transform()->SetParent(vehicle->transform(), false);
      // Each viewpoint is a metre above the one before, at 1.2, 2.2 and so on, so a camera on the
      // wrong one is caught by its position.
      point->transform()->SetLocalPosition({0, 1.2f + static_cast<float>(k), 0.3f});
      // The 10 degree pitch sets a viewpoint's rotation apart from the vehicle's, so copying the
      // vehicle's rotation would be noticed.
      point->transform()->SetLocalRotation(Quaternion::Euler(10, 0, 0));
      point->AddComponent<ChildCameraPosition>()->mode = viewpoints[k];
    }
    vehicle->SetActive(true);
    return vehicle;
  }

  // Euler angles wrap, so a heading of -90 may read as 270. The tests compare through DeltaAngle
  // for that reason.
  float CameraYaw() const { return camera->transform()->eulerAngles().y; }
  // Holds the key for one frame and releases it for another. Without the released frame, a second
  // call would look like one long press and not count as a new one.
  void Press(KeyCode key) {
    Input::InjectKey(key, true);
    Frame();
    Input::InjectKey(key, false);
    Frame();
  }

  InputManager* manager = nullptr;
  Camera* camera = nullptr;
  PlayerCamera* follow = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(PlayerCameraTest, ChaseDistanceGrowsWithTheTargetsSpeed) {
  struct Case {
    float speed;
    bool basedOnVelocity;
    float distance;
  };
  // The distance grows from 5 at rest to 6 at speed 20 and 7 at 40, one unit per 20 of speed. With
  // the option off it stays at 5 even at 40.
  for (auto [speed, basedOnVelocity, expected] :
       {Case{0, true, 5}, {40, true, 7}, {40, false, 5}, {20, true, 6}}) {
    SCOPED_TRACE(speed);
    // Each case needs a scene without the previous target, and SetUp then rebuilds the rig and its
    // pointers.
    Runtime::Get().Reset();
    SetUp();
    follow->distanceBasedOnVelocity = basedOnVelocity;
    SceneObject* target = MakeTarget({0, 2, 0}, 30);
    Frame();
    body->SetVelocity(target->transform()->forward() * speed);
    // With no drag or gravity the speed stays constant, so the camera's smoothing can settle. A
    // frame here is 0.05 s, which makes this 3 s.
    Frame(60);
    Vector3 at = target->transform()->position();
    Vector3 cam = camera->transform()->position();
    EXPECT_NEAR(follow->chaseDistance(), expected, 0.01f);
    EXPECT_NEAR(HorizontalDistance(at, cam), expected, 0.01f);
    EXPECT_NEAR(cam.y, at.y + follow->height, 0.01f);
    EXPECT_NEAR(Mathf::DeltaAngle(CameraYaw(), 30), 0, 0.5f);
    // Behind the target, not in front of it.
    EXPECT_GT(Vector3::Dot(at - cam, target->transform()->forward()), expected - 0.1f);
  }
}

TEST_F(PlayerCameraTest, TheStartMakesThePlayerCameraDrawFirst) {
  Frame();
  // Cameras draw in order of rising depth, so -1 puts this one before those left at 0.
  EXPECT_EQ(camera->depth, -1);
  // -1 stands for the chase view. Viewpoints count from 0.
  EXPECT_EQ(follow->viewpointIndex(), -1);
}

TEST_F(PlayerCameraTest, SwitchingRunsThroughTheViewpointsAndBackToTheChase) {
  // A target away from the origin and turned by 90 shows whether viewpoints are followed in world
  // space; using their local pose would put the camera elsewhere.
  MakeTarget({5, 0, 5}, 90, {CameraMode::Fixed, CameraMode::FirstPerson});
  Frame();
  ASSERT_EQ(follow->viewpoints().size(), 2u);
  struct Step {
    int index;
    CameraMode mode;
  };
  // Two viewpoints and the chase make a cycle of three, so the fourth press is back at viewpoint
  // 0.
  const Step steps[] = {{0, CameraMode::Fixed},
                        {1, CameraMode::FirstPerson},
                        {-1, CameraMode::Chase},
                        {0, CameraMode::Fixed}};
  for (const Step& s : steps) {
    Press(KeyCode::V);
    EXPECT_EQ(follow->viewpointIndex(), s.index);
    EXPECT_EQ(follow->cameraMode, s.mode);
    // The chase view has no viewpoint to compare with, and -1 must not be used as an index.
    if (s.index < 0) continue;
    const Transform* view = follow->viewpoints()[static_cast<size_t>(s.index)].get();
    // The tight limit means the camera sits on the viewpoint without trailing behind it. With no
    // orbit input, first person matches the viewpoint's rotation too.
    EXPECT_LT(Vector3::Distance(camera->transform()->position(), view->position()), 1e-4f);
    EXPECT_LT(Quaternion::Angle(camera->transform()->rotation(), view->rotation()), 0.01f);
  }
  // The gamepad's switch button does the same.
  manager->autoDetectInputDevice = false;
  manager->inputDevice = InputManager::InputDevice::XboxController;
  Input::InjectControllerButton("back", true);
  Frame();
  // The loop ended on viewpoint 0, so one more switch leads to 1.
  EXPECT_EQ(follow->viewpointIndex(), 1);
}

TEST_F(PlayerCameraTest, WithoutViewpointsTheSwitchKeepsTheChaseCamera) {
  MakeTarget({0, 0, 0}, 0);
  // With no viewpoints the cycle has a single stop, and repeated presses show that the index does
  // not creep upwards.
  for (int k = 0; k < 3; ++k) {
    Press(KeyCode::V);
    EXPECT_EQ(follow->cameraMode, CameraMode::Chase);
    EXPECT_EQ(follow->viewpointIndex(), -1);
  }
}

TEST_F(PlayerCameraTest, InAReplayTheCycleRunsThroughTheCinematicCamera) {
  // The manager stays inactive until both cameras are assigned, so it sees them when it wakes.
  SceneObject* cameras = SceneObject::Create("Cameras", false);
  auto* cameraManager = cameras->AddComponent<CameraManager>();
  Camera* cinematic = SceneObject::Create("Cinematic")->AddComponent<Camera>();
  cameraManager->playerCamera = camera;
  cameraManager->cinematicCamera = cinematic;
  cameras->SetActive(true);
  SceneObject::Create("Replay")->AddComponent<PlayingReplay>();
  MakeTarget({0, 0, 0}, 0, {CameraMode::Fixed, CameraMode::Fixed});
  Frame();
  cameraManager->ActivateCinematicCamera();

  struct Step {
    bool cinematicDraws;
    int index;
  };
  // Starting from the cinematic camera, the switches lead to the chase, viewpoint 0, viewpoint 1,
  // the cinematic camera and the chase again. The index is already back at -1 while the cinematic
  // camera draws, so the next round starts from the chase.
  const Step steps[] = {{false, -1}, {false, 0}, {false, 1}, {true, -1}, {false, -1}};
  for (const Step& s : steps) {
    cameraManager->SwicthBetweenReplayCameras();
    Frame();
    EXPECT_EQ(cinematic->enabled(), s.cinematicDraws);
    // Exactly one of the two cameras draws at each step.
    EXPECT_EQ(camera->enabled(), !s.cinematicDraws);
    EXPECT_EQ(follow->viewpointIndex(), s.index);
  }
}

TEST_F(PlayerCameraTest, LookRequestsTurnTheChaseCamera) {
  using Device = InputManager::InputDevice;
  struct Case {
    const char* what;
    Device device;
    std::vector<KeyCode> keys;
    const char* button;
    float reverseSpeed;
    float yawOffset;
  };
  // Reversing turns the view at 2.5 but not at 1.5, and not on the gamepad at either the same 2.5.
  // Left and right together count as looking back instead of cancelling out.
  const std::vector<Case> cases = {
      {"look left", Device::Keyboard, {KeyCode::Q}, nullptr, 0, -90},
      {"look right", Device::Keyboard, {KeyCode::E}, nullptr, 0, 90},
      {"left and right together", Device::Keyboard, {KeyCode::Q, KeyCode::E}, nullptr, 0, 180},
      {"look back", Device::Keyboard, {KeyCode::C}, nullptr, 0, 180},
      {"reversing fast", Device::Keyboard, {}, nullptr, 2.5f, 180},
      {"reversing slowly", Device::Keyboard, {}, nullptr, 1.5f, 0},
      {"reversing on the gamepad", Device::XboxController, {}, nullptr, 2.5f, 0},
      {"gamepad look left", Device::XboxController, {}, "leftshoulder", 0, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime::Get().Reset();
    // Keys and buttons are left pressed at the end of a case, so they have to be cleared before
    // the next one.
    Input::Reset();
    SetUp();
    // Keeps the injected keys and buttons from changing the device this case is meant to test.
    manager->autoDetectInputDevice = false;
    manager->inputDevice = c.device;
    SceneObject* target = MakeTarget({0, 0, 0}, 60);
    Frame();
    // Velocity against the heading makes the vehicle reverse; at a reverse speed of 0 it stands
    // still.
    body->SetVelocity(target->transform()->forward() * -c.reverseSpeed);
    for (KeyCode k : c.keys) Input::InjectKey(k, true);
    if (c.button) Input::InjectControllerButton(c.button, true);
    // The camera eases round to its new heading, and 100 frames of 0.05 s give it 5 s to get
    // there.
    Frame(100);
    // Offsets count from the heading of 60: looking left ends at -30, looking back at 240.
    // DeltaAngle treats 240 and -120 as the same direction.
    EXPECT_NEAR(Mathf::DeltaAngle(CameraYaw(), 60 + c.yawOffset), 0, 1.0f);
  }
}

TEST_F(PlayerCameraTest, ALookBackFromTheKeyboardEndsOnTheGamepad) {
  SceneObject* target = MakeTarget({0, 0, 0}, 0);
  Frame();
  body->SetVelocity(target->transform()->forward() * -3);
  Frame(100);
  // The rest of the test means nothing unless the reversing has first set the flag.
  ASSERT_TRUE(follow->lookBack);
  manager->autoDetectInputDevice = false;
  manager->inputDevice = InputManager::InputDevice::XboxController;
  // The vehicle is still reversing at 3, since nothing slows it, so the change of device alone has
  // to end the look back.
  Frame(100);
  EXPECT_FALSE(follow->lookBack);
  EXPECT_NEAR(Mathf::DeltaAngle(CameraYaw(), 0), 0, 1.0f);
}

TEST_F(PlayerCameraTest, APausedFrameHoldsTheChaseCameraStill) {
  MakeTarget({3, 1, -4}, 200);
  Frame(5);  // still on its way out to the chase distance
  Vector3 before = camera->transform()->position();
  Quaternion turn = camera->transform()->rotation();
  // Frames still run at time scale 0 but no game time passes, so smoothing that depends on elapsed
  // time must leave the camera where it is.
  Time::timeScale = 0;
  Frame(10);
  // Checked after ten paused frames, so a small drift per frame would add up and show.
  EXPECT_LT(Vector3::Distance(camera->transform()->position(), before), 1e-3f);
  EXPECT_LT(Quaternion::Angle(camera->transform()->rotation(), turn), 0.05f);
}

TEST_F(PlayerCameraTest, FirstPersonOrbitIsLimitedAndSnapsBackAfterAPause) {
  MakeTarget({0, 0, 0}, 0, {CameraMode::FirstPerson});
  Frame();
  Press(KeyCode::V);
  ASSERT_EQ(follow->cameraMode, CameraMode::FirstPerson);

  follow->orbitX = 1;  // 100 degrees per second
  follow->orbitY = 1;  // pitch goes negative
  Frame(3);
  // Three frames of 0.05 s at 100 degrees per second make 15 degrees on each axis.
  EXPECT_NEAR(follow->orbitYaw(), 15, 1e-3f);
  EXPECT_NEAR(follow->orbitPitch(), -15, 1e-3f);
  Frame(20);
  // Another 20 frames would add 100 degrees and reach 115, so both axes stop at their limits: 60
  // for yaw and -20 for pitch.
  EXPECT_EQ(follow->orbitYaw(), 60);
  EXPECT_EQ(follow->orbitPitch(), -20);
  const Transform* view = follow->viewpoints()[0].get();
  // The orbit is multiplied on the right, so it turns within the viewpoint's own frame, which is
  // already pitched by 10. The reverse order would give a different view.
  Quaternion expected = view->rotation() * Quaternion::Euler(-20, 60, 0);
  EXPECT_LT(Quaternion::Angle(camera->transform()->rotation(), expected), 0.05f);

  follow->orbitX = 0;
  follow->orbitY = 0;
  Frame(19);  // 0.95 s without orbit input
  // The orbit still holds its full angle here because the wait before the return is not over yet.
  EXPECT_EQ(follow->orbitYaw(), 60);
  Frame(60);
  // The return is smoothed and only approaches zero, hence a limit of one degree instead of an
  // exact match.
  EXPECT_LT(std::fabs(follow->orbitYaw()), 1.0f);
  EXPECT_LT(std::fabs(follow->orbitPitch()), 1.0f);
}

TEST(PlayerCameraClampAngle, WrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, result;
  };
  // At most one turn is added or taken away before clamping: -370 becomes -10, and 45 is simply
  // cut to 30. -800 becomes -440 and not -80, which the wide range of 720 lets show. 720 becomes
  // 360 and is then cut to 30.
  for (auto [angle, min, max, result] : {Case{-370, -20, 30, -10},
                                         {370, -20, 30, 10},
                                         {45, -20, 30, 30},
                                         {-400, -60, 60, -40},
                                         {-800, -720, 720, -440},
                                         {720, -20, 30, 30}})
    EXPECT_EQ(PlayerCamera::ClampAngle(angle, min, max), result) << angle;
}

// Builds the camera manager inside each test, because whether the grid camera is set varies. Its
// MakeManager hides the input fixture's function of the same name.
class CameraManagerTest : public testing::PlayerInputTest {
 protected:
  Camera* MakeCamera(const char* name) { return SceneObject::Create(name)->AddComponent<Camera>(); }
  CameraManager* MakeManager(bool withGrid) {
    SceneObject* object = SceneObject::Create("Cameras", false);
    auto* m = object->AddComponent<CameraManager>();
    // The chained assignment keeps a pointer in the fixture as well. Without the grid both stay
    // null, which is how an unset camera is represented here.
    if (withGrid) m->startingGridCamera = grid = MakeCamera("Grid");
    m->playerCamera = player = MakeCamera("Player");
    m->cinematicCamera = cinematic = MakeCamera("Cinematic");
    m->minimapCamera = minimap = MakeCamera("Minimap");
    object->SetActive(true);
    return m;
  }
  // Lists the states in the order grid, player, cinematic, minimap and skips unset cameras, so
  // without a grid there are three entries and the player comes first.
  std::vector<bool> Enabled() const {
    std::vector<bool> out;
    for (const Camera* c : {grid, player, cinematic, minimap})
      if (c) out.push_back(c->enabled());
    return out;
  }

  Camera *grid = nullptr, *player = nullptr, *cinematic = nullptr, *minimap = nullptr;
};

TEST_F(CameraManagerTest, ActivatingACameraSwitchesTheOthersOff) {
  CameraManager* m = MakeManager(true);
  EXPECT_EQ(CameraManager::instance.get(), m);
  // Four cameras are assigned but three are listed. The minimap is not part of the switching,
  // which is why its entry stays true in the checks below.
  ASSERT_EQ(m->cameras().size(), 3u);
  EXPECT_EQ(m->cameras()[0].get(), grid);
  EXPECT_EQ(m->cameras()[2].get(), cinematic);
  // Collecting the cameras a second time must not add duplicates.
  m->AddCamerasToCameraList();
  EXPECT_EQ(m->cameras().size(), 3u);

  m->ActivateStartingGridCamera();
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, true}));
  m->ActivatePlayerCamera();
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, true}));
  m->ActivateCinematicCamera();
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(CameraManagerTest, ActivatingAnUnsetCameraChangesNothing) {
  CameraManager* m = MakeManager(false);
  // The unset grid camera is left out of the list instead of being held as a null entry.
  EXPECT_EQ(m->cameras().size(), 2u);
  m->ActivateCinematicCamera();
  // If this request switched the others off before noticing that the grid is unset, nothing but
  // the minimap would draw. The cinematic camera has to stay on.
  m->ActivateStartingGridCamera();
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true}));
}

TEST_F(CameraManagerTest, TheMinimapCameraIsOnExactlyWhileRacing) {
  using State = RaceManager::RaceState;
  MakeManager(false);
  Frame();
  EXPECT_TRUE(minimap->enabled());  // no race: left alone
  auto* race = SceneObject::Create("Race")->AddComponent<RaceManager>();
  // Racing comes up twice, so the minimap has to come back on after a pause as well as at the
  // start.
  for (auto [state, on] : {std::pair{State::StartingGrid, false},
                           {State::Racing, true},
                           {State::Paused, false},
                           {State::Racing, true},
                           {State::Complete, false},
                           {State::Replay, false}}) {
    // Sets the state directly, without the race's own flow. The manager picks it up during the
    // next frame, so one has to pass before the check.
    race->_raceState = state;
    Frame();
    EXPECT_EQ(minimap->enabled(), on) << static_cast<int>(state);
  }
}

}  // namespace
}  // namespace apex
