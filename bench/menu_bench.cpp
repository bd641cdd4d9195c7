// The menu's cost: CPU time of the main thread per frame with the showroom turning (headless, and
// drawn at 1280x720 off-screen; GPU time is not counted), and for each bundled track the time from
// pressing Race to the first race frame, of which the scene load itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "main/game_types.h"
#include "menu/menu_manager.h"
#include "platform/app/engine_setup.h"
#include "platform/app/window.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_overlay.h"
#include "support/alloc_counter.h"
#include "support/cpu_clock.h"

namespace apex {
namespace {

using bench::ThreadCpuSeconds;

/// The Menu scene loaded on a store that owns every track, on its main panel.
MenuManager* StartMenu() {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  Content::Clear();
  Content::SetBundledRoot(APEX_BENCH_CONTENT_DIR);
  (void)EngineSetup::LoadSettings();
  ContentSceneLoader::Install();
  Store::SetMain(Store::OpenMemory());
  Store::Main().SetInt("Currency", 1000);
  for (const char* track : {"Coastline", "Ridge", "Dustbowl"}) Store::Main().SetInt(track, 1);
  SceneManager::LoadScene("Menu");
  for (int i = 0; i < 30; ++i) Runtime::Get().Frame(1.0f / 60);
  return Object::FindObjectOfType<MenuManager>();
}

void MeasureFrames(benchmark::State& state) {
  double cpu = 0;
  uint64_t allocs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    uint64_t a0 = bench::AllocationCount();
    double c0 = ThreadCpuSeconds();
    Runtime::Get().Frame(1.0f / 60);
    cpu += ThreadCpuSeconds() - c0;
    allocs += bench::AllocationCount() - a0;
    ++frames;
  }
  state.counters["cpu_ms_per_frame"] = cpu * 1000 / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}

void BM_MenuFrameHeadless(benchmark::State& state) {
  if (!StartMenu()) {
    state.SkipWithError("no menu");
    return;
  }
  MeasureFrames(state);
  Runtime::Get().Reset();
}
BENCHMARK(BM_MenuFrameHeadless)->Iterations(600)->Unit(benchmark::kMillisecond);

/// Off-screen window with the renderer and UI, as the program draws.
struct Screen {
  Window window;
  Renderer renderer;
  UIOverlay ui;
  std::unique_ptr<RenderSystem> draw;
  Status Open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    if (Status s = window.Open("Apex bench", 1280, 720, options); !s) return s;
    if (Status s = renderer.Init(); !s) return s;
    if (Status s = ui.Init(window.sdlWindow(), window.glContext(), window.gles()); !s) return s;
    draw = std::make_unique<RenderSystem>(window, renderer);
    draw->overlay = [this] { ui.Draw(renderer); };
    return {};
  }
  ~Screen() {
    draw.reset();
    ui.Shutdown();
  }
};

void BM_MenuFrameDrawn1280x720(benchmark::State& state) {
  Screen screen;
  if (Status s = screen.Open(); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  if (!StartMenu()) {
    state.SkipWithError("no menu");
    return;
  }
  MeasureFrames(state);
  Runtime::Get().Reset();
}
BENCHMARK(BM_MenuFrameDrawn1280x720)->Iterations(300)->Unit(benchmark::kMillisecond);

/// Race pressed on the track panel (state.range(0) picks the track) until the first frame of the
/// race scene has run: `press_to_race_ms` wall time, `scene_load_ms` of it in the frames that
/// read, build and start the scene.
void BM_PressRaceToFirstRaceFrame(benchmark::State& state) {
  static const char* kTracks[] = {"Coastline", "Ridge", "Dustbowl"};
  const std::string track = kTracks[state.range(0)];
  state.SetLabel(track);
  double total = 0, load = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MenuManager* menu = StartMenu();
    if (!menu) {
      state.SkipWithError("no menu");
      return;
    }
    menu->TrackSelect();
    for (size_t i = 0; i < menu->menuTracks.size(); ++i)
      if (menu->menuTracks[i].sceneName != track)
        menu->NextArrow();
      else
        break;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    menu->Play();
    double frames = 0;
    // The frames until the race scene is the active one, then its first frame.
    while (SceneManager::GetActiveScene().name() != track && frames < 100) {
      auto f0 = std::chrono::steady_clock::now();
      Runtime::Get().Frame(1.0f / 60);
      frames += 1;
      load += std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count();
    }
    Runtime::Get().Frame(1.0f / 60);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    state.counters["frames_to_switch"] = frames;
  }
  state.counters["press_to_race_ms"] = total * 1000 / static_cast<double>(runs);
  state.counters["scene_load_ms"] = load * 1000 / static_cast<double>(runs);
  Runtime::Get().Reset();
}
BENCHMARK(BM_PressRaceToFirstRaceFrame)
    ->DenseRange(0, 2)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
