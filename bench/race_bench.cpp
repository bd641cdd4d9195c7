// Headless races in-process: real-time factor by field size, peak memory and heap allocations
// per frame while racing, and the race quality sweep over every bundled track.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/game_types.h"
#include "main/headless_race.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/physics/physics.h"
#include "support/alloc_counter.h"

namespace apex {
namespace {

/// Simulated seconds after the start before allocations count: the field has left the grid,
/// every pool and cache has grown to its size.
constexpr float kSteadyAfterSeconds = 10;

void SetUpContent() {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  // APEX_CONTENT_PATH, as for the program: a content change can be measured before it is made.
  const char* user = std::getenv("APEX_CONTENT_PATH");
  Content::SetUserRoot(user ? user : "");
  Content::SetBundledRoot(APEX_BENCH_CONTENT_DIR);
  Content::Clear();
  (void)EngineSetup::LoadSettings();
  ContentSceneLoader::Install();
}

void TearDownContent() {
  Runtime::Get().Reset();
  Content::Clear();
  Physics::ResetSettings();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// A 3-lap race of `racers` on Coastline, ended by the player's finish as the program ends it.
/// Time is the wall clock of the race frames (the scene load is not counted).
void BM_RaceRealTimeFactor(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  double simulated = 0, wall = 0;
  double steadyAllocs = 0, steadyFrames = 0, raceAllocs = 0, raceFrames = 0;
  for (auto _ : state) {
    SetUpContent();
    HeadlessRaceOptions o;
    o.track = "Coastline";
    o.vehicle = "Coupe";
    o.difficulty = "Hard";
    o.laps = 3;
    o.opponents = racers - 1;
    o.extraGridSlots = std::max(0, racers - 8);
    o.print = false;
    uint64_t raceStart = 0, steadyStart = 0, steadyEnd = 0;
    int frames = 0, steadyFrom = -1, steadyTo = -1;
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      uint64_t now = bench::AllocationCount();
      if (frames == 0) raceStart = now;
      ++frames;
      // Steady state: from 10 s after the start until the first racer is done (finishing pays
      // rewards and writes results, which may allocate).
      if (steadyFrom < 0 && f.raceSeconds >= kSteadyAfterSeconds && f.racersDone == 0) {
        steadyFrom = frames;
        steadyStart = now;
      }
      if (steadyFrom >= 0 && steadyTo < 0 && (f.racersDone > 0)) {
        steadyTo = frames;
        steadyEnd = now;
      }
    };
    HeadlessRaceReport report = HeadlessRace::Race(o);
    uint64_t end = bench::AllocationCount();
    if (report.exitCode != HeadlessRace::kExitOk ||
        static_cast<int>(report.racers.size()) != racers) {
      state.SkipWithError("the race did not run to its end with the full field");
      TearDownContent();
      return;
    }
    if (steadyTo < 0) {
      steadyTo = frames;
      steadyEnd = end;
    }
    simulated += report.raceSeconds;
    wall += report.raceWallSeconds;
    state.SetIterationTime(report.raceWallSeconds);
    raceAllocs += static_cast<double>(end - raceStart);
    raceFrames += frames;
    if (steadyFrom >= 0) {
      steadyAllocs += static_cast<double>(steadyEnd - steadyStart);
      steadyFrames += steadyTo - steadyFrom;
    }
    TearDownContent();
  }
  state.counters["racers"] = racers;
  state.counters["rtf"] = wall > 0 ? simulated / wall : 0;
  state.counters["race_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["peak_rss_mb"] = PeakMegabytes();
  state.counters["allocs_per_frame"] = raceFrames > 0 ? raceAllocs / raceFrames : 0;
  state.counters["steady_allocs_per_frame"] = steadyFrames > 0 ? steadyAllocs / steadyFrames : 0;
}
// Smallest field first: the peak memory reading of each run is the process's peak so far.
BENCHMARK(BM_RaceRealTimeFactor)
    ->Arg(4)
    ->Arg(10)
    ->Arg(20)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

/// The quality criteria over seeded 4-racer 3-lap races at every difficulty: every racer
/// finishes, automatic respawns per racer and race, the longest standstill, and the mean lap time
/// per difficulty with Hard's gain over Easy. Lap times are the opponents' (the difficulty is
/// theirs; the player's vehicle keeps its own driver) and the whole field's ("field_").
void BM_RaceQuality(benchmark::State& state, std::string track, std::string vehicle) {
  constexpr int kSeeds = 2;
  constexpr const char* kLevels[] = {"Easy", "Medium", "Hard"};
  int races = 0, racerRaces = 0, finished = 0, respawns = 0;
  float longestStill = 0;
  double opponentLap[3] = {}, fieldLap[3] = {};
  for (auto _ : state) {
    for (int level = 0; level < 3; ++level) {
      double opponentSum = 0, fieldSum = 0;
      int opponentLaps = 0, fieldLaps = 0;
      for (int seed = 1; seed <= kSeeds; ++seed) {
        SetUpContent();
        HeadlessRaceOptions o;
        o.track = track;
        o.vehicle = vehicle;
        o.difficulty = kLevels[level];
        o.laps = 3;
        o.opponents = 3;
        o.seed = static_cast<uint64_t>(seed);
        o.untilAllFinished = true;
        o.print = false;
        HeadlessRaceReport report = HeadlessRace::Race(o);
        ++races;
        for (const HeadlessRacerReport& r : report.racers) {
          ++racerRaces;
          finished += r.finished ? 1 : 0;
          respawns += r.respawns;
          longestStill = std::max(longestStill, r.longestStandstill);
          for (float lap : r.lapTimes) {
            fieldSum += lap, ++fieldLaps;
            if (!r.player) opponentSum += lap, ++opponentLaps;
          }
        }
        TearDownContent();
      }
      opponentLap[level] = opponentLaps > 0 ? opponentSum / opponentLaps : 0;
      fieldLap[level] = fieldLaps > 0 ? fieldSum / fieldLaps : 0;
    }
  }
  auto gain = [](const double* laps) { return laps[0] > 0 ? 100 * (1 - laps[2] / laps[0]) : 0; };
  state.counters["races"] = races;
  state.counters["finished_share"] = racerRaces > 0 ? double(finished) / racerRaces : 0;
  state.counters["respawns_per_racer"] = racerRaces > 0 ? double(respawns) / racerRaces : 0;
  state.counters["longest_still_s"] = longestStill;
  state.counters["lap_easy_s"] = opponentLap[0];
  state.counters["lap_medium_s"] = opponentLap[1];
  state.counters["lap_hard_s"] = opponentLap[2];
  state.counters["hard_gain_pct"] = gain(opponentLap);
  state.counters["field_hard_gain_pct"] = gain(fieldLap);
}

void RegisterQualitySweep() {
  for (const char* track : {"Coastline", "Ridge", "Dustbowl"})
    for (const char* vehicle : {"RoadBike", "DirtBike", "Coupe", "Hatch"}) {
      std::string name = std::string("BM_RaceQuality/") + track + "/" + vehicle;
      benchmark::RegisterBenchmark(name.c_str(), BM_RaceQuality, track, vehicle)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
}

}  // namespace
}  // namespace apex

int main(int argc, char** argv) {
  apex::RegisterQualitySweep();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
