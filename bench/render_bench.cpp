// Frame cost in a window: an 8-racer race drawn at 1280x720 off-screen, CPU time of the main
// thread per frame (simulation, culling, draw submission, UI), and its ratio to the same race
// headless, with the draw calls per frame (shadow and reflection passes included) and the heap
// allocations per frame: the game's own beside the goal of none, the GL driver's apart
// (APEX_BENCH_TRACE_ALLOCS=1 prints the stack of each; no display skips it). GPU time is
// not counted (the driver's own threads are left out), but a software driver also shades
// vertices on the main thread: run with GALLIUM_NOOP=1 (Mesa) to leave out every GPU step and
// measure the CPU of the game, the renderer and the GL calls alone (the UI is left out there).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/app/window.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_manager.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_overlay.h"
#include "support/alloc_counter.h"
#include "support/cpu_clock.h"

namespace apex {
namespace {

using bench::ThreadCpuSeconds;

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

// Measures `state` iterations of one frame each; reports CPU ms per frame and allocations, and
// with a renderer its draw calls and culled renderers per frame.
void MeasureFrames(benchmark::State& state, const Renderer* renderer = nullptr) {
  double cpu = 0;
  uint64_t allocs = 0, driverAllocs = 0;
  int64_t frames = 0, draws = 0, culled = 0, drawn = 0;
  const bool trace = bench::AllocationTraceWanted();
  for (auto _ : state) {
    uint64_t a0 = bench::AllocationCount(), d0 = bench::DriverAllocationCount();
    if (renderer) bench::SortOutDriverAllocations(true);
    if (trace) bench::TraceAllocations(true);
    double c0 = ThreadCpuSeconds();
    Runtime::Get().Frame(1.0f / 60);
    cpu += ThreadCpuSeconds() - c0;
    if (trace) bench::TraceAllocations(false);
    bench::SortOutDriverAllocations(false);
    allocs += bench::AllocationCount() - a0;
    driverAllocs += bench::DriverAllocationCount() - d0;
    ++frames;
    if (renderer) {
      draws += renderer->drawCalls();
      culled += renderer->culledRenderers();
      drawn += renderer->drawnRenderers();
    }
  }
  auto per = [frames](int64_t n) { return static_cast<double>(n) / static_cast<double>(frames); };
  state.counters["cpu_ms_per_frame"] = cpu * 1000 / static_cast<double>(frames);
  // The game's own allocations (the GL driver's apart), beside the goal of none.
  state.counters["allocs_per_frame"] = per(static_cast<int64_t>(allocs - driverAllocs));
  state.counters["allocs_goal"] = 0;
  if (renderer) state.counters["driver_allocs_per_frame"] = per(static_cast<int64_t>(driverAllocs));
  if (renderer) {
    state.counters["draw_calls"] = per(draws);
    state.counters["renderers_drawn"] = per(drawn);
    state.counters["renderers_culled"] = per(culled);
  }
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
    const char* noop = std::getenv("GALLIUM_NOOP");
    const bool noGpu = noop && *noop && std::string(noop) != "0";
    RenderSystem draw(window, renderer);
    // The UI's GL backend does not run on the no-op driver: without GPU work the UI is left out.
    if (!noGpu) draw.overlay = [&] { ui.Draw(renderer); };
    StartRace();
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    state.SetLabel(QualitySettings::current().name + (noGpu ? " (no GPU work, no UI)" : ""));
    MeasureFrames(state, &renderer);
    if (headlessCpuMs > 0)
      state.counters["ratio_to_headless"] = state.counters["cpu_ms_per_frame"] / headlessCpuMs;
    Runtime::Get().Reset();
  }
  ui.Shutdown();
}
// One run per quality level, lowest first; the last is the highest level.
BENCHMARK(BM_RaceFrameDrawn1280x720)
    ->DenseRange(0, 3)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
