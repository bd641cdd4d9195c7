// The bundled HUD drawn off screen (SDL_VIDEODRIVER=offscreen) in each race state, with read-outs
// filled in; the frames are kept as PNG files in the build folder and checked by their pixels.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ads/my_ads_manager.h"
#include "hud/hud_fixture.h"
#include "hud/hud_types.h"
#include "hud/race_ui.h"
#include "input/mobile_control_manager.h"
#include "input/player_input_types.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_service.h"
#include "platform/app/window.h"
#include "platform/content/resources.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"
#include "platform/ui/ui_overlay.h"
#include "race/drift_point_controller.h"
#include "vehicle/motorbike_controller.h"

// Sanitizer builds: the GL driver's JIT keeps allocations no library owns.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace apex {
namespace {

// Draws the bundled HUD template into a hidden window, saves each frame as a PNG and judges it by
// counting bright pixels in boxes or sampling single points. The window, renderer and overlay are
// opened once for the suite, while the scene, the racers and the RenderSystem are built anew for
// each test. A test switches the race state, steps a frame so the HUD can react, calls Capture,
// and then reads the image it left behind.
constexpr int kWidth = 1280, kHeight = 720;

class RaceHudRenderTest : public testing::HudTest {
 protected:
  // The order matters: the renderer and overlay work on the GL context that the window opens. The
  // first failure is kept in openStatus and leaves the later pointers null; SetUp then fails each
  // test with that message.
  static void SetUpTestSuite() {
    // The last argument, 0, keeps a video driver already chosen in the environment. This has to be
    // set before the window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = new Window();
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    openStatus = window->Open("Apex HUD test", kWidth, kHeight, options);
    if (!openStatus) return;
    renderer = new Renderer();
    openStatus = renderer->Init();
    if (!openStatus) return;
    overlay = new UIOverlay();
    openStatus = overlay->Init(window->sdlWindow(), window->glContext(), window->gles());
  }
  // Undone in reverse, so the window and its GL context go last. Deleting a null pointer is
  // harmless, but Shutdown is a call on the object and needs the check. The pointers are cleared
  // so that a repeated run of the suite starts from null.
  static void TearDownTestSuite() {
    delete overlay;
    if (renderer) renderer->Shutdown();
    delete renderer;
    delete window;
    overlay = nullptr;
    renderer = nullptr;
    window = nullptr;
  }
  void SetUp() override {
    HudTest::SetUp();
    ASSERT_TRUE(openStatus) << openStatus.error();
    // Registered ahead of the template load further down, which builds a HUD with touch controls.
    RegisterHudTypes();
    RegisterPlayerInputTypes();  // the touch controls
    RenderSettings::Reset();
    system = std::make_unique<RenderSystem>(*window, *renderer);
    system->overlay = [] { overlay->Draw(*renderer); };
    Camera* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    // No channel comes near the 0.9 that BrightIn asks for, so bare background never counts as
    // text. Several tests also compare pixels with its 0.2 red and 0.4 green.
    camera->backgroundColor = {0.2f, 0.4f, 0.25f, 1};

    MakeRace();
    player = MakeRacer("Player", true);
    auto* bike = player->gameObject()->AddComponent<Motorbike_Controller>();
    bike->SetEnabled(false);  // shows the state written here
    bike->currentSpeed = 143;
    bike->currentGear = 4;
    bike->_speedUnit = SpeedUnit::KPH;
    bike->nitroCapacity = 0.6f;
    std::vector<Statistics*> field{MakeRacer("Mia"), player, MakeRacer("Theo"), MakeRacer("Ravi")};
    // Ranks count from 1, so the player, second in the list, is ranked 2.
    for (size_t i = 0; i < field.size(); ++i) field[i]->rank = static_cast<int>(i) + 1;
    SetStandings(field);
    player->lap = 2;
    player->currentLapTime = "00:41:27";
    player->totalRaceTime = "01:32:05";
    player->prevLapTime = "00:43:88";
    field[0]->finishedRace = true;
    field[0]->totalRaceTime = "02:58:40";
    field[0]->bestLapTime = "00:40:12";
    race->totalLaps = 3;
    SceneObject* source = Resources::LoadTemplate("templates/hud/race_hud");
    ASSERT_NE(source, nullptr);
    // From here hud points at the component inside the bundled template's copy, not at the HUD
    // that BuildHud makes in code.
    root = Object::Instantiate(source);
    hud = root->GetComponent<RaceUI>();
    // Stopped before the alpha is cleared, or a running fade could write it again.
    hud->StopAllRoutines();  // no start-up fade in these pictures
    hud->screenFade->color.a = 0;
    // The HUD finds the player in the first frame and writes its read-outs from the second.
    StepFrames(2);
  }
  void TearDown() override {
    // The render system holds references to the window and renderer and draws the scene, so it
    // goes before the runtime is torn down.
    system.reset();
    HudTest::TearDown();
  }
  // The request is served by the next frame, so the runtime advances one 1/60 s step here. The
  // pixels checked are those read back from the saved PNG.
  void Capture(const std::string& name) {
    system->RequestScreenshot(ArtifactPath(name));
    Runtime::Get().Frame(1.0f / 60);
    ASSERT_TRUE(system->screenshotStatus()) << system->screenshotStatus().error();
    auto loaded = Texture2D::LoadPng(ArtifactPath(name));
    ASSERT_TRUE(loaded) << loaded.error();
    image = loaded.value();
  }
  static std::string ArtifactPath(const std::string& name) {
    std::filesystem::create_directories(APEX_TEST_ARTIFACT_DIR);
    return std::string(APEX_TEST_ARTIFACT_DIR) + "/" + name + ".png";
  }
  /// Bright pixels in a box given in 1920 x 1080 canvas units from the top left.
  int BrightIn(int x0, int y0, int x1, int y1) const {
    // 1280 / 1920 is 2/3, applied to both axes because 720 / 1080 is the same. The box (40,
    // 30)-(460, 100) becomes pixel columns 26 to 305 and rows 20 to 65, the far edges being left
    // out.
    const float s = static_cast<float>(kWidth) / 1920;
    int n = 0;
    for (int y = static_cast<int>(y0 * s); y < static_cast<int>(y1 * s); ++y)
      for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s); ++x) {
        Color c = image->GetPixel(x, y);
        // Adds 1 when all three channels exceed 0.9, so only near-white pixels count; coloured
        // text and soft glyph edges do not.
        n += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
      }
    return n;
  }
  Color At(int x, int y) const {
    const float s = static_cast<float>(kWidth) / 1920;
    return image->GetPixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }

  static inline Window* window = nullptr;
  static inline Renderer* renderer = nullptr;
  static inline UIOverlay* overlay = nullptr;
  static inline Status openStatus;
  std::unique_ptr<RenderSystem> system;
  std::shared_ptr<Texture2D> image;
  SceneObject* root = nullptr;
  Statistics* player = nullptr;
};

TEST_F(RaceHudRenderTest, RacingShowsTheReadOutsStandingsAndSpeedometer) {
  race->SwitchRaceState(RaceState::Racing);
  hud->RefreshInRaceStandings();
  hud->ShowRaceInfo("Final Lap!", 5, Color::white());
  StepFrames(1);
  Capture("hud_racing");
  EXPECT_GT(BrightIn(40, 30, 460, 100), 100) << "the position read-out, top left";
  EXPECT_GT(BrightIn(1360, 30, 1880, 220), 100) << "the lap times, top right";
  EXPECT_GT(BrightIn(40, 200, 420, 380), 100) << "four standing rows";
  // SetStandings was given four racers, so any row below the fourth has nobody to show and must
  // leave no bright pixel.
  EXPECT_EQ(BrightIn(40, 390, 420, 560), 0) << "the empty rows stay hidden";
  EXPECT_GT(BrightIn(410, 220, 1510, 290), 50) << "the race message";
  EXPECT_GT(BrightIn(1540, 840, 1840, 920), 50) << "the speed";
  // Canvas point (960, 700) is pixel (640, 466), a spot with no read-out over it. A fade image
  // still partly opaque would move its green away from 0.4.
  Color grass = At(960, 700);
  EXPECT_NEAR(grass.g, 0.4f, 0.02f) << "the fade image is clear and the scene shows through";
}

TEST_F(RaceHudRenderTest, EachPanelDrawsItsOwnLayout) {
  struct Case {
    const char* name;
    RaceState state;
    int x0, y0, x1, y1;  ///< a box that must hold text in this state
  };
  // The reward and failure texts are filled in once, ahead of the loop; switching the state then
  // brings up the panel that shows them. All cases run on the same HUD, one state after another.
  hud->SetRewardText("1,500", "", "");
  hud->SetFailRace("ELIMINATED", "You were eliminated from the race.");
  for (Case c : {Case{"hud_grid", RaceState::StartingGrid, 460, 180, 1460, 420},
                 Case{"hud_pause", RaceState::Paused, 510, 180, 1410, 300},
                 Case{"hud_fail", RaceState::KnockedOut, 260, 200, 1660, 400},
                 Case{"hud_results", RaceState::Complete, 260, 170, 1660, 450},
                 Case{"hud_replay", RaceState::Replay, 40, 30, 440, 90}}) {
    SCOPED_TRACE(c.name);
    race->SwitchRaceState(c.state);
    StepFrames(1);
    Capture(c.name);
    EXPECT_GT(BrightIn(c.x0, c.y0, c.x1, c.y1), 100);
  }
}

TEST_F(RaceHudRenderTest, TheFinishLeavesTheBannerAlone) {
  race->SwitchRaceState(RaceState::Racing);
  hud->DisableRacePanelChildren();
  // Shown after the children are switched off: in the HUD built by the fixture the finish image is
  // itself a child of the race panel, and the opposite order would hide it again.
  hud->finishImageShow();
  StepFrames(1);
  Capture("hud_finish");
  EXPECT_EQ(BrightIn(40, 30, 460, 100), 0) << "the read-outs are gone";
  Color banner = At(960, 500);
  // The bare scene has 0.4 green here, so a value under 0.25 means something dark was drawn over
  // it.
  EXPECT_LT(banner.g, 0.25f) << "the dark banner behind FINISH";
}

TEST_F(RaceHudRenderTest, ADriftRaceShowsItsPointsAndMedals) {
  // Drops the circuit race made by SetUp, camera included, so everything the picture needs is
  // built again below. The render system from SetUp stays in use.
  Runtime::Get().Reset();
  Camera* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = {0.2f, 0.4f, 0.25f, 1};
  MakeRace(RaceType::Drift);
  player = MakeRacer("Player", true);
  SetStandings({player});
  player->rank = 2;
  auto* scorer = player->gameObject()->AddComponent<DriftPointController>();
  // Disabled so that the scores written next are not recalculated during the frames that follow.
  scorer->SetEnabled(false);
  scorer->totalDriftPoints = 7340;
  scorer->currentDriftPoints = 420;
  scorer->driftMultiplier = 3;
  scorer->bestDrift = 2150;
  scorer->longestDrift = 4.25f;
  player->currentLapTime = player->totalRaceTime = "00:52:10";
  root = Object::Instantiate(Resources::LoadTemplate("templates/hud/race_hud"));
  hud = root->GetComponent<RaceUI>();
  hud->StopAllRoutines();
  hud->screenFade->color.a = 0;
  race->SwitchRaceState(RaceState::Racing);
  // Two frames again, because this is a new HUD that has yet to find its player.
  StepFrames(2);
  Capture("hud_drift");
  EXPECT_GT(BrightIn(610, 20, 1310, 100), 100) << "the total points";
  race->SwitchRaceState(RaceState::Complete);
  StepFrames(1);
  Capture("hud_drift_results");
  EXPECT_GT(BrightIn(460, 170, 1460, 460), 100);
}

TEST_F(RaceHudRenderTest, TheTouchLayoutsDrawTheirControls) {
  race->SwitchRaceState(RaceState::Racing);
  for (const char* type : {"Touch", "Tilt"}) {
    SCOPED_TRACE(type);
    Store::Main().SetString("MobileControlType", type);
    // The test makes no such manager itself; it has to exist already from the scene that SetUp
    // built.
    ASSERT_NE(MobileControlManager::instance, nullptr);
    // The layout follows the stored MobileControlType, so the preference is written first and then
    // applied by this call.
    MobileControlManager::instance->UpdateControls(nullptr);
    StepFrames(1);
    Capture(std::string("hud_touch_") + type);
    EXPECT_GT(BrightIn(1190, 720, 1420, 1020), 20) << "GAS, left of the speedometer";
    EXPECT_GT(BrightIn(960, 780, 1160, 1020), 20) << "BRAKE";
    EXPECT_GT(BrightIn(1640, 360, 1880, 680), 20) << "RESET, CAM and PAUSE";
    // The steer buttons' faces lighten the scene behind them (below the controls help); the
    // tilt layout has none.
    float face = At(520, 1015).r;
    if (std::string(type) == "Touch") {
      EXPECT_GT(face, 0.3f);
      EXPECT_GT(BrightIn(40, 780, 280, 1020), 20) << "the steer-left arrow";
    } else {
      // With no button face in the way, the red stays at the background's 0.2.
      EXPECT_NEAR(face, 0.2f, 0.03f);
    }
  }
}

TEST_F(RaceHudRenderTest, AnAdvertCardCoversTheHud) {
  LocalAdSettings settings;
  // With both delays at zero the advert needs no waiting time, so a few frames are enough to get
  // the card on screen.
  settings.loadSeconds = 0;
  settings.interstitialCloseDelaySeconds = 0;
  AdService::Set(std::make_unique<LocalAdService>(settings));
  MyAdsManager* ads = SceneObject::Create("Ads")->AddComponent<MyAdsManager>();
  race->SwitchRaceState(RaceState::Racing);
  StepFrames(2);
  ads->ShowTransitionAds();
  StepFrames(1);
  Capture("advert_card");
  // The service is global, so it is removed before the next test. The checks below read the
  // picture already captured and do not need it.
  AdService::Set(nullptr);
  // The scene's green has to fall from 0.4 to under 0.1, so the backdrop must hide more than three
  // quarters of it.
  EXPECT_LT(At(120, 540).g, 0.1f) << "the backdrop darkens the race";
  Color band = At(420, 240);
  EXPECT_GT(band.r, 0.8f) << "the card's coloured band";
  EXPECT_LT(band.b, 0.3f);
  EXPECT_GT(BrightIn(400, 300, 1520, 480), 200) << "the headline";
  EXPECT_GT(BrightIn(1340, 200, 1570, 300), 20) << "the close button's label";
  EXPECT_EQ(BrightIn(40, 30, 460, 100), 0) << "the HUD's read-outs are under the card";
}

}  // namespace
}  // namespace apex
