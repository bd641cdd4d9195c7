// Headless races in-process: real-time factor by field size on every bundled track, heap
// allocations per tick and per frame, rays and where the time goes, each beside its goal; the
// program's own peak memory; and the race quality sweep over every bundled track.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/headless_race.h"
#include "platform/core/frame_profile.h"
#include "platform/physics/bullet_memory.h"
#include "support/alloc_counter.h"
#include "support/bench_content.h"
#include "support/cpu_clock.h"

namespace apex {
namespace {

/// Simulated seconds after the start before allocations count: the field has left the grid,
/// every pool and cache has grown to its size.
constexpr float kSteadyAfterSeconds = 10;

using bench::SetUpContent;
using bench::TearDownContent;

/// The program's heap allocations so far: through operator new and Bullet's own pool.
uint64_t HeapAllocations() {
  return bench::AllocationCount() + physics_internal::BulletMemory::systemAllocations();
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// The goals of a headless race, per field size.
double RealTimeGoal(int racers) {
  switch (racers) {
    case 4: return 1000;
    case 10: return 400;
    case 20: return 200;
    default: return 40;
  }
}

/// A 3-lap race of `racers` on `track`, ended by the player's finish as the program ends it.
/// Time is the wall clock of the race frames (the scene load is not counted). Beside each figure
/// its goal ("_goal"): the real-time factor, heap allocations per physics tick and per frame in
/// the steady part of the race (from 10 s after the start to the first finish), the rays each
/// racer casts per tick and the cost of one, and each part's share of the race frames' time
/// (nested parts left out of the outer ones; the timing itself adds about 40 ns per ray).
void BM_RaceRealTimeFactor(benchmark::State& state, std::string track) {
  const int racers = static_cast<int>(state.range(0));
  double simulated = 0, wall = 0;
  double steadyAllocs = 0, steadyFrames = 0, steadyTicks = 0;
  double rays = 0, ticks = 0, rayNanos = 0, cpu = 0;
  double nanos[FrameProfile::kCount] = {};
  for (auto _ : state) {
    SetUpContent();
    HeadlessRaceOptions o;
    o.track = track;
    o.vehicle = "Coupe";
    o.difficulty = "Hard";
    o.laps = 3;
    o.opponents = racers - 1;
    o.print = false;
    uint64_t steadyStart = 0, steadyEnd = 0, steadyStepsStart = 0, steadyStepsEnd = 0;
    uint64_t lastCount = 0, lastSteps = 0;
    int frames = 0, steadyFrom = -1, steadyTo = -1;
    double cpuStart = 0;
    o.onFrame = [&](const HeadlessRaceFrame& f) {
      uint64_t now = HeapAllocations();
      if (frames == 0) {
        FrameProfile::Start();
        cpuStart = bench::ProcessCpuSeconds();
      }
      ++frames;
      // Steady state: from 10 s after the start until the frame before the first racer is done
      // (finishing pays rewards and writes results, which may allocate).
      if (steadyFrom < 0 && f.raceSeconds >= kSteadyAfterSeconds && f.racersDone == 0) {
        steadyFrom = frames;
        steadyStart = now;
        steadyStepsStart = FrameProfile::physicsSteps();
        if (bench::AllocationTraceWanted()) bench::TraceAllocations(true);
      }
      if (steadyFrom >= 0 && steadyTo < 0 && (f.racersDone > 0)) {
        bench::TraceAllocations(false);
        steadyTo = frames - 1;
        steadyEnd = lastCount;
        steadyStepsEnd = lastSteps;
      }
      lastCount = now;
      lastSteps = FrameProfile::physicsSteps();
    };
    HeadlessRaceReport report = HeadlessRace::Race(o);
    bench::TraceAllocations(false);
    cpu += bench::ProcessCpuSeconds() - cpuStart;
    FrameProfile::Stop();
    uint64_t end = HeapAllocations();
    if (report.exitCode != HeadlessRace::kExitOk ||
        static_cast<int>(report.racers.size()) != racers) {
      state.SkipWithError("the race did not run to its end with the full field");
      TearDownContent();
      return;
    }
    if (steadyTo < 0) {
      steadyTo = frames;
      steadyEnd = end;
      steadyStepsEnd = FrameProfile::physicsSteps();
    }
    simulated += report.raceSeconds;
    wall += report.raceWallSeconds;
    state.SetIterationTime(report.raceWallSeconds);
    if (steadyFrom >= 0) {
      steadyAllocs += static_cast<double>(steadyEnd - steadyStart);
      steadyFrames += steadyTo - steadyFrom;
      steadyTicks += static_cast<double>(steadyStepsEnd - steadyStepsStart);
    }
    rays += static_cast<double>(FrameProfile::rays());
    ticks += static_cast<double>(FrameProfile::physicsSteps());
    for (int s = 0; s < FrameProfile::kCount; ++s)
      nanos[s] += static_cast<double>(FrameProfile::nanoseconds(FrameProfile::Section(s)));
    rayNanos += static_cast<double>(FrameProfile::nanoseconds(FrameProfile::kRays));
    TearDownContent();
  }
  double total = 0;
  for (double n : nanos) total += n;
  state.counters["racers"] = racers;
  state.counters["rtf"] = wall > 0 ? simulated / wall : 0;
  state.counters["rtf_goal"] = RealTimeGoal(racers);
  // By the CPU time of the process: what one core gives when the machine is shared.
  state.counters["rtf_cpu"] = cpu > 0 ? simulated / cpu : 0;
  state.counters["race_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["bench_peak_rss_mb"] = PeakMegabytes();  // this process's, all runs so far
  state.counters["allocs_per_tick"] = steadyTicks > 0 ? steadyAllocs / steadyTicks : 0;
  state.counters["allocs_per_frame"] = steadyFrames > 0 ? steadyAllocs / steadyFrames : 0;
  state.counters["allocs_goal"] = 0;
  state.counters["rays_per_racer_tick"] = ticks > 0 ? rays / ticks / racers : 0;
  state.counters["ns_per_ray"] = rays > 0 ? rayNanos / rays : 0;
  for (int s = 0; s < FrameProfile::kCount; ++s)
    state.counters[std::string("pct_") + FrameProfile::Name(FrameProfile::Section(s))] =
        total > 0 ? 100 * nanos[s] / total : 0;
}

/// The window test: the same seeded 4-racer race on `track`, first as the program runs it
/// headless (one frame per physics step, nothing only a viewer needs), then as the window runs
/// it (frames at 60 a second, HUD read-outs, particles, skid marks, wheel models and sound
/// placement on) without the drawing itself, which a window adds on top. Figures are CPU
/// milliseconds per simulated second: the simulation (physics steps, rays, FixedUpdate) and the
/// game logic (Update, LateUpdate, the frame's own work), each beside the other mode's, and
/// the rays per physics tick. Goal: the window's simulation no dearer than headless; its logic
/// dearer only by the presentation work (`logic_extra_ms`).
void BM_WindowFrameCost(benchmark::State& state, std::string track) {
  struct Mode {
    double sim = 0, logic = 0, rays = 0, ticks = 0, seconds = 0;
  } modes[2];
  for (auto _ : state) {
    for (int window = 0; window < 2; ++window) {
      SetUpContent();
      HeadlessRaceOptions o;
      o.track = track;
      o.vehicle = "Coupe";
      o.difficulty = "Hard";
      o.laps = 3;
      o.opponents = 3;
      o.print = false;
      o.stopAfterRaceSeconds = 60;
      o.presentation = window == 1;
      o.frameSeconds = window == 1 ? 1.0f / 60.0f : 0.0f;
      bool timing = false;
      o.onFrame = [&](const HeadlessRaceFrame&) {
        if (!timing) FrameProfile::Start();
        timing = true;
      };
      HeadlessRaceReport report = HeadlessRace::Race(o);
      FrameProfile::Stop();
      Mode& m = modes[window];
      auto ns = [](FrameProfile::Section s) {
        return static_cast<double>(FrameProfile::nanoseconds(s));
      };
      m.sim += ns(FrameProfile::kFixedScripts) + ns(FrameProfile::kPhysicsStep) +
               ns(FrameProfile::kRays);
      m.logic += ns(FrameProfile::kUpdate) + ns(FrameProfile::kLateUpdate) +
                 ns(FrameProfile::kFrame) + ns(FrameProfile::kSceneChanges);
      m.rays += static_cast<double>(FrameProfile::rays());
      m.ticks += static_cast<double>(FrameProfile::physicsSteps());
      m.seconds += report.raceSeconds;
      TearDownContent();
    }
  }
  const char* names[2] = {"headless_", "window_"};
  for (int window = 0; window < 2; ++window) {
    const Mode& m = modes[window];
    double per = m.seconds > 0 ? 1e-6 / m.seconds : 0;  // ns per simulated s, to ms
    state.counters[std::string(names[window]) + "sim_ms"] = m.sim * per;
    state.counters[std::string(names[window]) + "logic_ms"] = m.logic * per;
    state.counters[std::string(names[window]) + "rays_per_tick"] =
        m.ticks > 0 ? m.rays / m.ticks : 0;
  }
  double perHeadless = modes[0].seconds > 0 ? 1e-6 / modes[0].seconds : 0;
  double perWindow = modes[1].seconds > 0 ? 1e-6 / modes[1].seconds : 0;
  state.counters["sim_extra_ms"] = modes[1].sim * perWindow - modes[0].sim * perHeadless;
  state.counters["sim_extra_goal_ms"] = 0;
  state.counters["logic_extra_ms"] = modes[1].logic * perWindow - modes[0].logic * perHeadless;
}

/// Peak memory of the program itself running a 3-lap headless race of `racers` on the first
/// track, measured by the system for the child process, beside its goal.
void BM_ProgramPeakMemory(benchmark::State& state) {
  const int racers = static_cast<int>(state.range(0));
  double peak = 0, wall = 0;
  for (auto _ : state) {
    std::string opponents = std::to_string(racers - 1);
    auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      setenv("APEX_SAVE_PATH", "", 1);
      execl(APEX_BENCH_BINARY, APEX_BENCH_BINARY, "--headless", "--track", "Coastline",
            "--vehicle", "Coupe", "--difficulty", "Hard", "--laps", "3", "--opponents",
            opponents.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program's race did not end well");
      return;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    wall = seconds;
  }
  state.counters["racers"] = racers;
  state.counters["peak_rss_mb"] = peak;
  state.counters["peak_goal_mb"] = racers <= 4 ? 20 : 40;
  state.counters["wall_s"] = wall;
}
BENCHMARK(BM_ProgramPeakMemory)
    ->Arg(4)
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

/// Seeds per figure of the drivability and balance sweeps; APEX_BENCH_SEEDS overrides it.
int SweepSeeds() {
  const char* seeds = std::getenv("APEX_BENCH_SEEDS");
  int n = seeds ? std::atoi(seeds) : 0;
  return n > 0 ? n : 3;
}

constexpr const char* kTracks[] = {"Coastline", "Ridge", "Dustbowl"};
/// The bundled vehicles, cheapest first, as the menu orders them.
constexpr const char* kVehicles[] = {"DirtBike", "Hatch", "Coupe", "RoadBike"};

/// A seeded 4-racer 3-lap race with `vehicle` for the player, run to the player's end.
HeadlessRaceReport SweepRace(const std::string& track, const std::string& vehicle,
                             const std::string& difficulty, bool keyboard, int seed) {
  SetUpContent();
  HeadlessRaceOptions o;
  o.track = track;
  o.vehicle = vehicle;
  o.difficulty = difficulty;
  o.laps = 3;
  o.opponents = 3;
  o.seed = static_cast<uint64_t>(seed);
  o.playerDriver = keyboard ? HeadlessRaceOptions::PlayerDriver::Keyboard
                            : HeadlessRaceOptions::PlayerDriver::Opponent;
  o.print = false;
  HeadlessRaceReport report = HeadlessRace::Race(o);
  TearDownContent();
  return report;
}

const HeadlessRacerReport* PlayerOf(const HeadlessRaceReport& report) {
  for (const HeadlessRacerReport& r : report.racers)
    if (r.player) return &r;
  return nullptr;
}

double MeanLap(const std::vector<float>& laps) {
  double sum = 0;
  for (float lap : laps) sum += lap;
  return laps.empty() ? 0 : sum / static_cast<double>(laps.size());
}

/// Drivability: the scripted keyboard player (on/off keys, at most eight decisions a second,
/// through the player's controls) against the opponent driver on the same vehicle, 3-lap races
/// with three Medium opponents. Goals: the keyboard lap within 15% of the opponent driver's, at
/// most 0.2 respawns per race, every race finished.
void BM_Drivability(benchmark::State& state, std::string track, std::string vehicle) {
  const int seeds = SweepSeeds();
  std::vector<float> keyboardLaps, driverLaps;
  int races = 0, finished = 0, respawns = 0, driverRespawns = 0, wins = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= seeds; ++seed) {
      HeadlessRaceReport keys = SweepRace(track, vehicle, "Medium", true, seed);
      HeadlessRaceReport driver = SweepRace(track, vehicle, "Medium", false, seed);
      ++races;
      if (const HeadlessRacerReport* p = PlayerOf(keys)) {
        finished += p->finished && keys.exitCode == HeadlessRace::kExitOk ? 1 : 0;
        respawns += p->respawns;
        wins += p->position == 1 ? 1 : 0;
        keyboardLaps.insert(keyboardLaps.end(), p->lapTimes.begin(), p->lapTimes.end());
      }
      if (const HeadlessRacerReport* p = PlayerOf(driver)) {
        driverRespawns += p->respawns;
        driverLaps.insert(driverLaps.end(), p->lapTimes.begin(), p->lapTimes.end());
      }
    }
  }
  double keyboardLap = MeanLap(keyboardLaps), driverLap = MeanLap(driverLaps);
  state.counters["races"] = races;
  state.counters["kb_finished_share"] = races > 0 ? double(finished) / races : 0;
  state.counters["kb_lap_s"] = keyboardLap;
  state.counters["od_lap_s"] = driverLap;
  state.counters["kb_over_od"] = driverLap > 0 ? keyboardLap / driverLap : 0;
  state.counters["kb_respawns_per_race"] = races > 0 ? double(respawns) / races : 0;
  state.counters["od_respawns_per_race"] = races > 0 ? double(driverRespawns) / races : 0;
  state.counters["kb_win_share"] = races > 0 ? double(wins) / races : 0;
}

/// Balance on one track: each vehicle's mean lap under the opponent driver at the same
/// difficulty (Medium), as the player's vehicle among three opponents, the seconds of it on
/// unpaved stretches, and the spread between the fastest and the slowest; `order_ok` is 1 when
/// each dearer vehicle laps faster than the one before it by at least half a percent, and
/// `min_margin_s` is the smallest such gain. Goal: spread within 10% (aim 8%). Also the scripted
/// keyboard player's share of wins on the slowest vehicle at Easy.
void BM_Balance(benchmark::State& state, std::string track) {
  const int seeds = SweepSeeds();
  constexpr size_t kCount = std::size(kVehicles);
  double lap[kCount] = {};
  for (auto _ : state) {
    for (size_t v = 0; v < kCount; ++v) {
      std::vector<float> laps;
      double unpaved = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
        HeadlessRaceReport report = SweepRace(track, kVehicles[v], "Medium", false, seed);
        if (const HeadlessRacerReport* p = PlayerOf(report)) {
          laps.insert(laps.end(), p->lapTimes.begin(), p->lapTimes.end());
          unpaved += p->unpavedSeconds;
        }
      }
      lap[v] = MeanLap(laps);
      state.counters[std::string("lap_") + kVehicles[v] + "_s"] = lap[v];
      if (unpaved > 0 && !laps.empty())
        state.counters[std::string("unpaved_") + kVehicles[v] + "_s"] =
            unpaved / static_cast<double>(laps.size());
    }
  }
  double fastest = *std::min_element(std::begin(lap), std::end(lap));
  double slowest = *std::max_element(std::begin(lap), std::end(lap));
  size_t slowestVehicle = static_cast<size_t>(std::max_element(std::begin(lap), std::end(lap)) -
                                              std::begin(lap));
  bool ordered = true;
  double margin = lap[0];
  for (size_t v = 1; v < kCount; ++v) {
    ordered = ordered && lap[v] < lap[v - 1] * 0.995;
    margin = std::min(margin, lap[v - 1] - lap[v]);
  }
  int wins = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    HeadlessRaceReport report = SweepRace(track, kVehicles[slowestVehicle], "Easy", true, seed);
    if (const HeadlessRacerReport* p = PlayerOf(report)) wins += p->position == 1 ? 1 : 0;
  }
  state.counters["spread_pct"] = fastest > 0 ? 100 * (slowest / fastest - 1) : 0;
  state.counters["order_ok"] = ordered ? 1 : 0;
  state.counters["min_margin_s"] = margin;
  state.counters["slowest_easy_kb_win_share"] = double(wins) / seeds;
}

void RegisterQualitySweep() {
  // Smallest field first, each on every track.
  for (int racers : {4, 10, 20, 100})
    for (const char* track : kTracks) {
      std::string name = std::string("BM_RaceRealTimeFactor/") + track;
      benchmark::RegisterBenchmark(name.c_str(), BM_RaceRealTimeFactor, track)
          ->Arg(racers)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  for (const char* track : kTracks) {
    std::string name = std::string("BM_WindowFrameCost/") + track;
    benchmark::RegisterBenchmark(name.c_str(), BM_WindowFrameCost, track)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  for (const char* track : {"Coastline", "Ridge", "Dustbowl"})
    for (const char* vehicle : {"RoadBike", "DirtBike", "Coupe", "Hatch"}) {
      std::string name = std::string("BM_RaceQuality/") + track + "/" + vehicle;
      benchmark::RegisterBenchmark(name.c_str(), BM_RaceQuality, track, vehicle)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  for (const char* track : kTracks) {
    for (const char* vehicle : kVehicles) {
      std::string name = std::string("BM_Drivability/") + track + "/" + vehicle;
      benchmark::RegisterBenchmark(name.c_str(), BM_Drivability, track, vehicle)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
    std::string name = std::string("BM_Balance/") + track;
    benchmark::RegisterBenchmark(name.c_str(), BM_Balance, track)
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
