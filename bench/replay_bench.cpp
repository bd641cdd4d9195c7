// Replays: file bytes per racer per physics tick on every bundled track, the recording's cost
// per racer per tick, and heap allocations per tick while recording.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main/headless_race.h"
#include "platform/core/object.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/replay_file.h"
#include "replay/replay_manager.h"
#include "support/alloc_counter.h"
#include "support/bench_content.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

using bench::SetUpContent;
using bench::TearDownContent;

const char* const kTracks[] = {"Coastline", "Ridge", "Dustbowl"};

/// A 2-lap race of 8 racers (motorbikes and cars) on each bundled track, recorded to a file: the
/// file's bytes divided by racers and recorded ticks (goal: at most 32).
void BM_ReplayBytesPerRacerTick(benchmark::State& state) {
  const char* track = kTracks[state.range(0)];
  state.SetLabel(track);
  const std::string file = (fs::temp_directory_path() / ("apex_replay_bench_" +
                                                         std::to_string(getpid()) + ".apexreplay"))
                               .string();
  double bytesPerRacerTick = 0, racers = 0, ticks = 0, rawPerRacerTick = 0;
  for (auto _ : state) {
    SetUpContent();
    HeadlessRaceOptions o;
    o.track = track;
    o.laps = 2;
    o.opponents = 7;
    o.seed = 11;
    o.print = false;
    ReplayManager::next.recordFile = file;
    HeadlessRace::Race(o);
    TearDownContent();
    Result<ReplayFile> read = ReplayFile::Load(file);
    if (!read) {
      state.SkipWithError(read.error().c_str());
      break;
    }
    racers = read->racerCount();
    ticks = read->tickCount();
    double frames = 0, raw = 0;
    for (int r = 0; r < read->racerCount(); ++r) {
      frames += read->FrameCount(r);
      raw += read->FrameCount(r) * (sizeof(VehicleState) + (read->racers[r].hasChassis ? 16 : 0));
    }
    bytesPerRacerTick = static_cast<double>(fs::file_size(file)) / frames;
    rawPerRacerTick = raw / frames;
  }
  fs::remove(file);
  state.counters["bytes_per_racer_tick"] = bytesPerRacerTick;
  state.counters["in_memory_bytes_per_racer_tick"] = rawPerRacerTick;
  state.counters["racers"] = racers;
  state.counters["ticks"] = ticks;
}
BENCHMARK(BM_ReplayBytesPerRacerTick)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// The recorder on a real field (16 racers on Coastline, mid-race): the time of one tick's
/// Record per racer (goal: at most 1 µs) and heap allocations per recorded tick over five
/// minutes of ticks (goal 0: the lists grow in large blocks, never by the tick).
void BM_RecordCostPerRacerTick(benchmark::State& state) {
  SetUpContent();
  HeadlessRaceOptions o;
  o.track = "Coastline";
  o.laps = 3;
  o.opponents = 15;
  o.extraGridSlots = 8;
  o.seed = 11;
  o.print = false;
  o.stopAfterRaceSeconds = 20;
  HeadlessRace::Race(o);
  ReplayManager* replay = ReplayManager::instance;
  std::vector<Statistics*> field = Object::FindObjectsOfType<Statistics>();
  if (!replay || field.empty()) {
    state.SkipWithError("no race to record");
    TearDownContent();
    return;
  }
  constexpr int kTicks = 15000;  // five minutes of physics ticks
  const double racers = static_cast<double>(field.size());
  double nanosPerRacerTick = 0, allocsPerTick = 0, rounds = 0;
  for (auto _ : state) {
    // Fresh slots every time, so each round grows its lists from the start of a race.
    replay->racers = std::vector<ReplayManager::Racer>(100);
    replay->GetRacersAndStartRecording(field);
    const uint64_t allocsBefore = bench::AllocationCount();
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kTicks; ++t) replay->Record();
    auto wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
    const uint64_t allocs = bench::AllocationCount() - allocsBefore;
    nanosPerRacerTick += wall.count() / kTicks / racers;
    allocsPerTick += static_cast<double>(allocs) / kTicks;
    ++rounds;
    replay->StopRecording();
  }
  state.counters["ns_per_racer_tick"] = nanosPerRacerTick / rounds;
  state.counters["allocs_per_tick"] = allocsPerTick / rounds;
  state.counters["racers"] = racers;
  TearDownContent();
}
BENCHMARK(BM_RecordCostPerRacerTick)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace apex

BENCHMARK_MAIN();
