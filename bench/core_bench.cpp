// Frame cost of the object model: empty hooks on many components, and many waiting routines.
#include <benchmark/benchmark.h>

#include "platform/core/component.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "support/alloc_counter.h"

namespace apex {
namespace {

class Empty : public Component {
  APEX_COMPONENT(Empty)

 public:
  void Update() override {}
  void FixedUpdate() override {}
  void LateUpdate() override {}
};

class Sleeper : public Component {
  APEX_COMPONENT(Sleeper)

 public:
  Routine Wait() {
    for (;;) co_await WaitForSeconds(1000);
  }
};

// Runs frames and reports wall time per frame and heap allocations per frame.
void RunFrames(benchmark::State& state) {
  Runtime& rt = Runtime::Get();
  for (int i = 0; i < 120; ++i) rt.Frame(1.0f / 60);  // warm up: Start, vectors at size
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    rt.Frame(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
}

void BM_FrameEmptyHooks(benchmark::State& state) {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  for (int i = 0; i < state.range(0); ++i) SceneObject::Create("O")->AddComponent<Empty>();
  RunFrames(state);
  Runtime::Get().Reset();
}
BENCHMARK(BM_FrameEmptyHooks)->Arg(1000);

void BM_FrameWaitingRoutines(benchmark::State& state) {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  for (int i = 0; i < state.range(0); ++i) {
    auto* s = SceneObject::Create("R")->AddComponent<Sleeper>();
    s->StartRoutine(s->Wait());
  }
  RunFrames(state);
  Runtime::Get().Reset();
}
BENCHMARK(BM_FrameWaitingRoutines)->Arg(100);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
