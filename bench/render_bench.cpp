// Frame cost in a window: an 8-racer race drawn at 1280x720 off-screen, CPU time of the main
// thread per frame (simulation, culling, draw submission, UI), and its ratio to the same race
// headless. GPU time is not counted (the driver's own threads are left out).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/app/window.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_manager.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_overlay.h"
#include "support/alloc_counter.h"

namespace apex {
namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void StartRace() {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  Content::Clear();
  Content::SetBundledRoot(APEX_BENCH_CONTENT_DIR);
  (void)EngineSetup::LoadSettings();
  ContentSceneLoader::Install();
  Store::SetMain(Store::OpenMemory());
  Store::Main().SetString("PlayerVehicle", "Coupe");
  Store::Main().SetInt("Opponents", 7);
  SceneManager::LoadScene("Coastline");
  // Through the countdown, so the frames measured are racing frames.
  for (int i = 0; i < 60 * 9; ++i) Runtime::Get().Frame(1.0f / 60);
}

// Measures `state` iterations of one frame each; reports CPU ms per frame and allocations.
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

double headlessCpuMs = 0;

void BM_RaceFrameHeadless(benchmark::State& state) {
  StartRace();
  MeasureFrames(state);
  headlessCpuMs = state.counters["cpu_ms_per_frame"];
  Runtime::Get().Reset();
}
BENCHMARK(BM_RaceFrameHeadless)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_RaceFrameDrawn1280x720(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Window window;
  WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  if (Status s = window.Open("Apex bench", 1280, 720, options); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  Renderer renderer;
  if (Status s = renderer.Init(); !s) {
    state.SkipWithError(s.error().c_str());
    return;
  }
  UIOverlay ui;
  (void)ui.Init(window.sdlWindow(), window.glContext(), window.gles());
  {
    RenderSystem draw(window, renderer);
    draw.overlay = [&] { ui.Draw(renderer); };
    StartRace();
    MeasureFrames(state);
    if (headlessCpuMs > 0)
      state.counters["ratio_to_headless"] = state.counters["cpu_ms_per_frame"] / headlessCpuMs;
    Runtime::Get().Reset();
  }
  ui.Shutdown();
}
BENCHMARK(BM_RaceFrameDrawn1280x720)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
