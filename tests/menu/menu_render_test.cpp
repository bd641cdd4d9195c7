// The bundled menu drawn off screen (SDL_VIDEODRIVER=offscreen) on each panel; the frames are
// kept as PNG files in the build folder and checked by their pixels.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "menu/menu_fixture.h"
#include "platform/animation/humanoid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/app/window.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"
#include "platform/ui/ui_overlay.h"
#include "vehicle/car_components.h"
#include "vehicle/vehicle_model.h"

// Sanitizer builds: the GL driver's JIT keeps allocations no library owns.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace apex {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

class MenuRenderTest : public testing::MenuTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    window = new Window();
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    openStatus = window->Open("Apex menu test", kWidth, kHeight, options);
    if (!openStatus) return;
    renderer = new Renderer();
    openStatus = renderer->Init();
    if (!openStatus) return;
    overlay = new UIOverlay();
    openStatus = overlay->Init(window->sdlWindow(), window->glContext(), window->gles());
  }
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
    MenuTest::SetUp();
    ASSERT_TRUE(openStatus) << openStatus.error();
    RenderSettings::Reset();
    system = std::make_unique<RenderSystem>(*window, *renderer);
    system->overlay = [] { overlay->Draw(*renderer); };
    Store::Main().SetInt("Currency", 1250);
    LoadMenu();
    StepFrames(10, 0.25f);  // the camera settles on its opening angle
  }
  void TearDown() override {
    system.reset();
    MenuTest::TearDown();
  }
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
  /// Pixels in a box given in 1920 x 1080 canvas units from the top left that pass `test`.
  template <typename Test>
  int CountIn(int x0, int y0, int x1, int y1, Test test) const {
    const float s = static_cast<float>(kWidth) / 1920;
    int n = 0;
    for (int y = static_cast<int>(y0 * s); y < static_cast<int>(y1 * s); ++y)
      for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s); ++x)
        n += test(image->GetPixel(x, y));
    return n;
  }
  int BrightIn(int x0, int y0, int x1, int y1) const {
    return CountIn(x0, y0, x1, y1, [](Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; });
  }

  static inline Window* window = nullptr;
  static inline Renderer* renderer = nullptr;
  static inline UIOverlay* overlay = nullptr;
  static inline Status openStatus;
  std::unique_ptr<RenderSystem> system;
  std::shared_ptr<Texture2D> image;
};

TEST_F(MenuRenderTest, TheShowroomShowsTheVehicleOnItsTurntable) {
  Capture("menu_main");
  // The starting dirt bike's green paint stands in the middle of the screen.
  int green = CountIn(560, 300, 1360, 860,
                      [](Color c) { return c.g > 0.45f && c.g > c.r * 1.6f && c.g > c.b * 1.6f; });
  EXPECT_GT(green, 400) << "the vehicle";
  EXPECT_GT(BrightIn(1500, 30, 1880, 130), 50) << "the purse, top right";
  EXPECT_GT(BrightIn(200, 960, 1720, 1040), 200) << "the buttons' labels";
  // The focused button (the first) is lit orange for keyboard and pad players.
  Color focus =
      image->GetPixel(static_cast<int>(300 * 1280 / 1920), static_cast<int>(1000 * 720 / 1080));
  EXPECT_GT(focus.r, 0.8f);
  EXPECT_LT(focus.b, 0.3f);
}

// Kept as showroom_<vehicle>.png (showroom_<vehicle>_gles.png on the GLES context).
TEST_F(MenuRenderTest, EveryShowroomVehicleStandsWithItsRiderAndItsLampsBlink) {
  const std::string flavour = renderer->gles() ? "_gles" : "";
  ASSERT_TRUE(Press("GarageButton"));
  ASSERT_EQ(menu->menuVehicles.size(), 4u);
  for (size_t i = 0; i < menu->menuVehicles.size(); ++i) {
    const MenuManager::MenuVehicle& v = menu->menuVehicles[i];
    SCOPED_TRACE(v.name);
    PageToVehicle(static_cast<int>(i));
    StepFrames(2, 0.25f);
    ASSERT_TRUE(v.vehicle);
    SceneObject* shown = v.vehicle->gameObject();
    // The rider or driver is posed on its rig and drawn.
    auto* rider = shown->GetComponentInChildren<HumanoidBody>();
    ASSERT_NE(rider, nullptr);
    ASSERT_TRUE(rider->mesh());
    EXPECT_GT(rider->mesh()->vertices.size(), 1000u);
    EXPECT_TRUE(rider->GetComponent<MeshRenderer>()->enabled());
    // The generated model, painted with the showroom's own body material.
    auto* model = shown->GetComponentInChildren<VehicleModel>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->built());
    ASSERT_TRUE(v.vehicleBody);
    EXPECT_EQ(model->paint, v.vehicleBody);
    // The display runs: lamps shown exactly while lit.
    auto* display = shown->GetComponentInChildren<CarComponents>();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->enabled());
    ASSERT_TRUE(display->brakeEffects);
    EXPECT_EQ(display->brakeEffects->activeSelf(), display->brakeEffectsOn);
    bool lit = display->brakeEffectsOn;
    StepFrames(9, 0.25f);  // a little over two seconds
    EXPECT_NE(display->brakeEffectsOn, lit) << "the lamps blink";
    EXPECT_EQ(display->brakeEffects->activeSelf(), display->brakeEffectsOn);
    // Past a second of the sweep its drawn needles stand at the top of their ranges.
    for (auto [needle, range] : {std::pair{display->SpeedNeedle, display->SpeedNeedleRotateRange},
                                 std::pair{display->RpmNeedle, display->RpmNeedleRotateRange}}) {
      ASSERT_TRUE(needle);
      EXPECT_EQ(needle->childCount(), 1) << "its needle mesh";
      EXPECT_NEAR(needle->localEulerAngles().z, range.y, 1);
    }

    Capture("showroom_" + v.resourceName + flavour);
    // Paint, suit and lamps: strong colours over the grey showroom, in the middle.
    int coloured = CountIn(560, 250, 1360, 860, [](Color c) {
      return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.3f;
    });
    EXPECT_GT(coloured, 3000);
  }
}

TEST_F(MenuRenderTest, TrackSelectShowsThePictureDrawnFromTheRoute) {
  ASSERT_TRUE(Press("RaceButton"));
  Capture("menu_track_select");
  // The picture card (centred 400 left of the middle, 600 wide) holds the light road.
  int road =
      CountIn(260, 290, 860, 890, [](Color c) { return c.r > 0.78f && c.g > 0.78f && c.b > 0.8f; });
  EXPECT_GT(road, 2000);
  EXPECT_GT(BrightIn(1000, 290, 1660, 900), 300) << "the track's name and settings";
}

TEST_F(MenuRenderTest, EachPanelDrawsItsOwnLayout) {
  struct Case {
    const char* name;
    std::vector<const char*> presses;  ///< from the panel before
    int x0, y0, x1, y1;                ///< a box that must hold text on this panel
  };
  for (const Case& c : std::vector<Case>{
           {"menu_vehicle_select", {"GarageButton"}, 360, 130, 1560, 250},
           {"menu_customize", {"CustomizeButton"}, 1150, 270, 1850, 350},
           {"menu_settings", {"BackButton", "BackButton", "SettingsButton"}, 460, 240, 1480, 840},
           // 1,250 is not enough for the hatch.
           {"menu_prompt",
            {"BackButton", "GarageButton", "NextArrow", "BuyVehicleButton"},
            420,
            340,
            1500,
            740}}) {
    SCOPED_TRACE(c.name);
    for (const char* press : c.presses) ASSERT_TRUE(Press(press)) << press;
    Capture(c.name);
    EXPECT_GT(BrightIn(c.x0, c.y0, c.x1, c.y1), 100);
  }
  ASSERT_TRUE(Press("CancelButton"));
  ASSERT_TRUE(Press("BackButton"));
  ASSERT_TRUE(Press("RaceButton"));
  menu->Play();  // drawn in the frame the background load starts
  Capture("menu_loading");
  EXPECT_GT(BrightIn(560, 400, 1360, 520), 100) << "LOADING";
}

TEST_F(MenuRenderTest, APadMovesTheFocusWithTheStickPressesWithAAndGoesBackWithB) {
  auto send = [](SDL_Event e) {
    overlay->HandleEvent(e);
    Runtime::Get().Frame(1.0f / 60);
  };
  auto stick = [&](Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    send(e);
  };
  auto button = [&](Uint8 which) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = which;
    send(e);
  };
  ASSERT_EQ(UIEventSystem::selected(), UIButton::Find("RaceButton"));
  stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find("GarageButton"));
  stick(SDL_CONTROLLER_AXIS_LEFTX, 24000);  // still pushed: one push, one step
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find("GarageButton"));
  stick(SDL_CONTROLLER_AXIS_LEFTX, 2000);
  stick(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find("SettingsButton"));
  button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(menu->state, State::Settings);
  stick(SDL_CONTROLLER_AXIS_LEFTY, 30000);  // down the settings, from the graphics list
  EXPECT_EQ(UIEventSystem::selected()->gameObject()->name, "MasterVolume");
  button(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(menu->state, State::Main);
  Capture("menu_pad_focus");
  Color focus =
      image->GetPixel(static_cast<int>(1100 * 1280 / 1920), static_cast<int>(1000 * 720 / 1080));
  EXPECT_GT(focus.r, 0.8f) << "the focus is back on the settings button, lit";
}

}  // namespace
}  // namespace apex
