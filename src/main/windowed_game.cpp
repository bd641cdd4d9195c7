// Window, renderer, UI, input devices and sound wired to the runtime's frame loop.
#include "main/windowed_game.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "data/player_data.h"
#include "main/headless_race.h"
#include "main/replay_commands.h"
#include "platform/app/inspector.h"
#include "platform/app/window.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/core/application.h"
#include "platform/core/debug.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/input/sdl_input.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_overlay.h"
#include "replay/replay_manager.h"

namespace apex {
namespace {

// Everything a drawn frame needs, set up in order and torn down in reverse.
class GameScreen {
 public:
  Status Open(const WindowedGameOptions& o, bool hidden) {
    WindowOptions wo;
    wo.fullscreen = o.fullscreen;
    wo.hidden = hidden;
    wo.vsync = !hidden;
    if (Status s = window.Open("Apex", o.width, o.height, wo); !s) return s;
    if (Status s = renderer.Init(); !s) return s;
    if (Status s = ui.Init(window.sdlWindow(), window.glContext(), window.gles()); !s) return s;
    SdlInput& devices = SdlInput::Get();
    devices.Start();
    devices.AddEventObserver([this](const SDL_Event& e) { window.HandleEvent(e); });
    window.AddEventHandler([this](const SDL_Event& e) {
      ui.HandleEvent(e);
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat)
        inspector.Toggle();
    });
    draw = std::make_unique<RenderSystem>(window, renderer);
    draw->overlay = [this] {
      ui.Draw(renderer, [this] { inspector.Draw(); });
    };
    return {};
  }
  // Members go in reverse order: the drawing first, the window (and its GL context) last.

  Window window;
  Renderer renderer;
  UIOverlay ui;
  Inspector inspector;
  std::unique_ptr<RenderSystem> draw;
};

/// The graphics quality a window starts at: the one the player chose in the menu's settings
/// when there is one (the menu applies it again when it opens), else the lowest level on a
/// software renderer, which draws the higher ones too slowly to drive.
void ApplyStartingGraphicsLevel(const Store& store, const std::string& glRenderer) {
  std::optional<int> stored;
  if (store.HasKey("GraphicLevel")) stored = store.GetInt("GraphicLevel");
  const int level =
      QualitySettings::StartingLevel(stored, glRenderer, QualitySettings::GetQualityLevel());
  QualitySettings::SetQualityLevel(level);
  if (!stored && QualitySettings::IsSoftwareRenderer(glRenderer))
    Debug::Log("Graphics quality : " + QualitySettings::current().name + " (the renderer \"" +
               glRenderer + "\" draws on the CPU; the settings panel changes it)");
  else
    Debug::Log("Graphics quality : " + QualitySettings::current().name);
}

/// A screenshot draws at the stored level or the content's default, whatever the renderer,
/// so its picture does not depend on the machine.
void ApplyStoredGraphicsLevel(const Store& store) {
  if (!store.HasKey("GraphicLevel")) return;
  QualitySettings::SetQualityLevel(store.GetInt("GraphicLevel"));
  Debug::Log("Graphics quality : " + QualitySettings::current().name);
}

/// The race options go into the store the race scene reads them from, as a headless race writes
/// them, and a given seed is the one the race starts from.
void PrepareRace(const WindowedGameOptions& o) {
  HeadlessRace::StorePreferences(o.race, Store::Main());
  if (o.seeded) Random::InitState(o.race.seed);
}

}  // namespace

int WindowedGame::Run(const WindowedGameOptions& o) {
  GameScreen screen;
  if (Status s = screen.Open(o, false); !s) {
    std::fprintf(stderr, "apex: could not open the window: %s\n", s.error().c_str());
    return 1;
  }
  OpenALAudioDevice::UseDefault();
  Application::ResetQuit();
  ApplyStartingGraphicsLevel(Store::Main(), screen.renderer.glRenderer());
  std::string track = o.track;
  if (o.replay) {
    // The recording's race set up again in a store of its own, so the save stays as it was.
    track = o.replay->setup.track;
    Store::SetMain(Store::OpenMemory());
    HeadlessRace::StorePreferences(ReplayCommands::OptionsFor(*o.replay), Store::Main());
    ReplayManager::next.play = o.replay;
    std::printf("apex: playing a replay of '%s' in a window\n", track.c_str());
  } else {
    std::printf("apex: playing '%s' in a window (F1 shows the inspector)\n", track.c_str());
    // A new save starts with the starting purse, whichever scene the game opens on; before the
    // race options, since a first run clears the store.
    PlayerData::LoadCurrency();
    PrepareRace(o);
    if (o.seeded) ReplayManager::next.seed = o.race.seed;
  }
  SceneManager::LoadScene(track);
  // A field larger than the track's grid: the grid grows once the track is in, before the
  // racers spawn on the next frame, as in a headless race.
  HeadlessRaceOptions field = o.replay ? ReplayCommands::OptionsFor(*o.replay) : o.race;
  bool gridReady = false;
  auto last = std::chrono::steady_clock::now();
  while (!screen.window.quitRequested() && !Application::quitRequested()) {
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    Runtime::Get().Frame(dt);
    if (!gridReady && Runtime::Get().activeScene().name() == track) {
      gridReady = true;
      HeadlessRace::ExtendGrid(field);
    }
  }
  Runtime::Get().Reset();
  return 0;
}

int WindowedGame::Screenshot(const WindowedGameOptions& o) {
  // Without a display, Mesa's off-screen driver still gives a real GL context.
  if (!Window::IsDisplayAvailable() && !std::getenv("SDL_VIDEODRIVER"))
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GameScreen screen;
  if (Status s = screen.Open(o, true); !s) {
    std::fprintf(stderr, "apex: could not open a window to render into: %s\n", s.error().c_str());
    return 1;
  }
  Store::SetMain(o.race.savePath.empty() ? Store::OpenMemory() : Store::OpenFile(o.race.savePath));
  ApplyStoredGraphicsLevel(Store::Main());
  PlayerData::LoadCurrency();
  PrepareRace(o);
  SceneManager::LoadScene(o.track);
  Runtime::Get().Frame(0);
  if (Runtime::Get().activeScene().name() != o.track) {
    std::fprintf(stderr, "apex: track '%s' could not be loaded (see the log)\n", o.track.c_str());
    Runtime::Get().Reset();
    return 2;
  }
  HeadlessRace::ExtendGrid(o.race);
  // Fixed frames, so the picture shows the same moment of the race on every machine.
  const float frame = 1.0f / 60.0f;
  int frames = static_cast<int>(o.screenshotSeconds / frame + 0.5f);
  // Only the last few frames are drawn: the picture is the same, the wait much shorter.
  constexpr int kDrawnFrames = 3;
  for (int i = 0; i < frames; ++i) {
    screen.draw->drawing = i >= frames - kDrawnFrames;
    Runtime::Get().Frame(frame);
  }
  screen.draw->drawing = true;
  screen.draw->RequestScreenshot(o.screenshotFile);
  Runtime::Get().Frame(frame);
  Status written = screen.draw->screenshotStatus();
  Runtime::Get().Reset();
  if (!written) {
    std::fprintf(stderr, "apex: %s\n", written.error().c_str());
    return 1;
  }
  std::printf("apex: wrote %s (race '%s' after %g s)\n", o.screenshotFile.c_str(),
              o.track.c_str(), static_cast<double>(o.screenshotSeconds));
  return 0;
}

}  // namespace apex
