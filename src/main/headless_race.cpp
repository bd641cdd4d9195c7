// The headless race: preferences into the store, the track loaded by name, the race run to the
// player's end, results as text or JSON.
#include "main/headless_race.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ai/keyboard_driver.h"
#include "ai/opponent_control.h"
#include "ai/progress_tracker.h"
#include "data/player_data.h"
#include "input/player_control.h"
#include "platform/app/headless_runner.h"
#include "platform/content/content.h"
#include "platform/core/component.h"
#include "platform/core/mathf.h"
#include "platform/core/presentation.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/core/utf8.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/replay_manager.h"
#include "world/track_builder.h"
#include "world/track_geometry.h"
#include "world/track_layout.h"

namespace apex {
namespace {

constexpr const char* kRaceTypes[] = {"Circuit",     "LapKnockout", "TimeTrial", "SpeedTrap",
                                      "Checkpoints", "Elimination", "Drift"};
constexpr const char* kDifficulties[] = {"Custom", "Easy", "Medium", "Hard"};

template <size_t N>
bool OneOf(const std::string& value, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return value == n; });
}

template <size_t N>
std::string Joined(const char* const (&names)[N]) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : "|") + std::string(n);
  return out;
}

// Empty keeps the saved name; otherwise well-formed UTF-8 without control characters.
bool IsPlayerName(const std::string& name) {
  if (name.empty()) return true;
  if (!Utf8::IsValid(name) || Utf8::Length(name) > HeadlessRace::kMaxNameLength) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

bool SceneHasRaceManager(const Json& node) {
  if (node.is_object()) {
    if (auto it = node.find("type"); it != node.end() && *it == "RaceManager") return true;
    for (const auto& [key, value] : node.items())
      if (SceneHasRaceManager(value)) return true;
  } else if (node.is_array()) {
    for (const Json& value : node)
      if (SceneHasRaceManager(value)) return true;
  }
  return false;
}

struct RacerResult {
  const Statistics* stats = nullptr;
  int position = 0;
  std::string racer, vehicle;
  bool player = false;
  bool finished = false, knockedOut = false;
  float bestLap = 0, total = 0;
  int lap = 0;
  float driftPoints = 0;
  bool hasDrift = false;
};

std::vector<RacerResult> CollectResults() {
  std::vector<RacerResult> rows;
  for (Statistics* s : Object::FindObjectsOfType<Statistics>()) {
    RacerResult r;
    r.stats = s;
    r.position = s->rank;
    r.racer = s->racerDetails.racerName;
    r.vehicle = s->racerDetails.vehicleName;
    r.player = s->gameObject()->CompareTag("Player");
    r.finished = s->finishedRace && !s->knockedOut;
    r.knockedOut = s->knockedOut;
    r.bestLap = s->bestLapCounter();
    r.total = s->totalTimeCounter();
    r.lap = s->lap;
    if (auto* drift = s->GetComponent<DriftPointController>()) {
      r.hasDrift = true;
      r.driftPoints = drift->totalDriftPoints;
    }
    rows.push_back(r);
  }
  // Standings order; racers never ranked (0) go last, in scene order.
  std::stable_sort(rows.begin(), rows.end(), [](const RacerResult& a, const RacerResult& b) {
    int pa = a.position > 0 ? a.position : 1 << 30, pb = b.position > 0 ? b.position : 1 << 30;
    return pa < pb;
  });
  return rows;
}

std::string TimeText(float seconds) {
  return seconds > 0 ? RaceManager::FormatTime(seconds) : "--:--:--";
}

std::string StatusText(const RacerResult& r) {
  if (r.knockedOut) return "knocked out";
  return r.finished ? "finished" : "running";
}

}  // namespace

void HeadlessRace::AddOptions(CommandLine& cl) {
  cl.AddOption("--track", "NAME", "headless race on this track (see --list)");
  cl.AddOption("--type", "TYPE", std::string("race type: ") + Joined(kRaceTypes));
  cl.AddOption("--laps", "N", "laps (at least 1)");
  cl.AddOption("--opponents", "N",
               "opponents (0 to " + std::to_string(kMaxOpponents) +
                   "); grid slots are added behind the track's own as needed");
  cl.AddOption("--difficulty", "LEVEL", std::string("opponents: ") + Joined(kDifficulties));
  cl.AddOption("--vehicle", "NAME", "the player's vehicle (see --list)");
  cl.AddOption("--name", "TEXT", "the player's name");
  cl.AddOption("--seed", "N", "random seed (default 1); the same seed repeats the race exactly");
  cl.AddFlag("--json", "print the results as one JSON document");
  cl.AddFlag("--list", "list the tracks and vehicles and exit");
}

Result<HeadlessRaceOptions> HeadlessRace::ReadOptions(const CommandLine& cl) {
  HeadlessRaceOptions o;
  o.track = cl.Get("--track");
  std::vector<std::string> tracks = Tracks();
  if (std::find(tracks.begin(), tracks.end(), o.track) == tracks.end())
    return Error{"unknown track '" + CommandLine::Printable(o.track) + "' (see --list)"};
  o.raceType = cl.Get("--type");
  if (!o.raceType.empty() && !OneOf(o.raceType, kRaceTypes))
    return Error{"unknown race type '" + CommandLine::Printable(o.raceType) + "' (expected " +
                 Joined(kRaceTypes) + ")"};
  o.difficulty = cl.Get("--difficulty");
  if (!o.difficulty.empty() && !OneOf(o.difficulty, kDifficulties))
    return Error{"unknown difficulty '" + CommandLine::Printable(o.difficulty) + "' (expected " +
                 Joined(kDifficulties) + ")"};
  o.vehicle = cl.Get("--vehicle");
  if (!o.vehicle.empty()) {
    std::vector<std::string> vehicles = Vehicles();
    if (std::find(vehicles.begin(), vehicles.end(), o.vehicle) == vehicles.end())
      return Error{"unknown vehicle '" + CommandLine::Printable(o.vehicle) + "' (see --list)"};
  }
  o.playerName = cl.Get("--name");
  // The name is saved and printed (also inside JSON): printable UTF-8 text only.
  if (!IsPlayerName(o.playerName))
    return Error{"argument '--name' must be printable UTF-8 text of 1 to " +
                 std::to_string(kMaxNameLength) + " characters, got '" +
                 CommandLine::Printable(o.playerName) + "'"};
  auto laps = cl.GetInt("--laps", -1);
  if (!laps) return Error{laps.error()};
  if (cl.Has("--laps") && laps.value() < 1) return Error{"argument '--laps' must be at least 1"};
  if (laps.value() > kMaxLaps)
    return Error{"argument '--laps' must be at most " + std::to_string(kMaxLaps)};
  o.laps = laps.value();
  auto opponents = cl.GetInt("--opponents", -1);
  if (!opponents) return Error{opponents.error()};
  if (cl.Has("--opponents") && opponents.value() < 0)
    return Error{"argument '--opponents' must be 0 or more"};
  if (opponents.value() > kMaxOpponents)
    return Error{"argument '--opponents' must be at most " + std::to_string(kMaxOpponents) +
                 " (a field of " + std::to_string(kMaxOpponents + 1) + " racers)"};
  o.opponents = opponents.value();
  // Every seed the results report can be given back: the seed is a 32-bit value.
  auto seed = cl.GetInt("--seed", 1, 0, 4294967295LL);
  if (!seed) return Error{seed.error()};
  o.seed = static_cast<uint64_t>(seed.value());
  o.realtime = cl.Has("--realtime");
  o.json = cl.Has("--json");
  o.savePath = cl.Get("--save");
  return o;
}

std::vector<std::string> HeadlessRace::Tracks() {
  std::vector<std::string> tracks;
  for (const std::string& scene : Content::List("scenes", ".scene.json")) {
    auto json = Content::ReadJson("scenes/" + scene + ".scene.json");
    if (json && SceneHasRaceManager(json.value())) tracks.push_back(scene);
  }
  return tracks;
}

std::vector<std::string> HeadlessRace::Vehicles() {
  return Content::List("resources/PlayerVehicles", ".json");
}

std::string HeadlessRace::ListText() {
  std::string out = "tracks:\n";
  for (const std::string& t : Tracks()) out += "  " + t + "\n";
  out += "vehicles:\n";
  for (const std::string& v : Vehicles()) out += "  " + v + "\n";
  return out;
}

namespace {

/// The racers watched frame by frame, collected once when the race starts so the watching
/// itself allocates nothing per frame.
struct RacerWatch {
  Ref<Statistics> stats;
  Ref<Rigidbody> body;
  Ref<ProgressTracker> progress;
  int seenLap = 0;
  int respawnsAtStart = 0;
  float still = 0;  ///< the current run of standing still, simulated seconds
  HeadlessRacerReport report;
};

bool Done(const Statistics& s) { return s.finishedRace || s.knockedOut; }

/// Grid slots behind the last one: the track's own two-abreast layout continued back along the
/// route when a TrackLayout made the grid, otherwise each new slot a row behind the one two
/// places before it.
void AppendGridSlots(Transform* grid, int extra) {
  if (!grid || extra <= 0) return;
  Scene& scene = *grid->gameObject()->scene();
  TrackLayout* layout = nullptr;
  for (TrackLayout* l : Object::FindObjectsOfType<TrackLayout>())
    if (l->grid.get() == grid) layout = l;
  WaypointCircuit* route = layout ? layout->GetComponent<WaypointCircuit>() : nullptr;
  int existing = grid->childCount();
  for (int k = existing; k < existing + extra; ++k) {
    SceneObject* slot = SceneObject::CreateIn(scene, "Slot " + std::to_string(k + 1), grid, true);
    Transform* t = slot->transform();
    if (route && route->Length() > 0) {
      int row = k / 2, column = k % 2;
      float d = layout->finishDistance() - layout->gridLineGap -
                layout->gridRowSpacing * static_cast<float>(row) -
                layout->gridStagger * static_cast<float>(column);
      WaypointCircuit::RoutePoint p = route->GetRoutePoint(Mathf::Repeat(d, route->Length()));
      RouteSample frame = TrackGeometry::MakeSample(p.position, p.direction, d);
      float lateral = column == 0 ? -layout->gridColumnOffset : layout->gridColumnOffset;
      t->SetPositionAndRotation(
          p.position + frame.right * lateral + Vector3::up() * layout->spawnHeight,
          Quaternion::LookRotation(frame.forward));
    } else if (k >= 2) {
      Transform* ahead = grid->GetChild(k - 2);
      t->SetPositionAndRotation(ahead->position() - ahead->forward() * 8, ahead->rotation());
    } else if (k == 1) {
      Transform* beside = grid->GetChild(0);
      t->SetPositionAndRotation(beside->position() + beside->right() * 5, beside->rotation());
    }
  }
}

}  // namespace

void HeadlessRace::StorePreferences(const HeadlessRaceOptions& o, Store& store) {
  // The keys the menu's Play writes, each only when given, so the track keeps the rest.
  if (!o.vehicle.empty()) store.SetString("PlayerVehicle", o.vehicle);
  if (!o.raceType.empty()) store.SetString("RaceType", o.raceType);
  if (!o.difficulty.empty()) store.SetString("AiDifficulty", o.difficulty);
  if (o.opponents >= 0) store.SetInt("Opponents", o.opponents);
  if (o.laps >= 1) store.SetInt("Laps", o.laps);
  if (!o.playerName.empty()) store.SetString("PlayerName", o.playerName);
}

int HeadlessRace::ExtendGrid(const HeadlessRaceOptions& o) {
  RaceManager* race = RaceManager::instance;
  Transform* grid = race ? race->spawnpointContainer.get() : nullptr;
  if (!grid) return 0;
  int extra = std::max(o.extraGridSlots, o.opponents + 1 - grid->childCount());
  if (extra <= 0) return 0;
  AppendGridSlots(grid, extra);
  // A run of the recording grows the grid by the same slots.
  if (ReplayManager* replay = ReplayManager::instance) replay->setup.extraGridSlots = extra;
  return extra;
}

int HeadlessRace::Run(const HeadlessRaceOptions& o) { return Race(o).exitCode; }

HeadlessRaceReport HeadlessRace::Race(const HeadlessRaceOptions& o) {
  HeadlessRaceReport report;
  // Nobody watches: what only shows or sounds is left out for the run.
  struct PresentationFor {
    bool before = Presentation::enabled;
    explicit PresentationFor(bool on) { Presentation::enabled = on; }
    ~PresentationFor() { Presentation::enabled = before; }
  } presentation(o.presentation);
  // The store the race pays into: the given file, or one that lives for this run only. The
  // program has opened the save file already: opening it again would repeat its messages.
  if (o.savePath.empty()) {
    Store::SetMain(Store::OpenMemory());
  } else if (Store::Main().requestedPath() != o.savePath) {
    Store::SetMain(Store::OpenFile(o.savePath));
  }
  Store& store = Store::Main();
  // A new store starts from the starting purse, as the menu's start gives it; before the
  // preferences, since a first run clears the store.
  PlayerData::LoadCurrency();
  StorePreferences(o, store);
  int currencyBefore = store.GetInt("Currency");

  // Keys still held from an earlier race in this process would steer this one.
  if (o.playerDriver != HeadlessRaceOptions::PlayerDriver::Opponent) Input::Reset();
  Random::InitState(o.seed);
  // The race's recording notes how it was started, so it can be run again.
  ReplayManager::next.seed = o.seed;
  ReplayManager::next.extraGridSlots = o.extraGridSlots;
  // No replay screen: a recording nobody writes or keeps is not made (about 600 KB a racer).
  ReplayManager::next.unwatched = true;
  SceneManager::LoadScene(o.track);
  HeadlessRunner runner;
  runner.realtime = o.realtime;
  runner.frameSeconds = o.frameSeconds;
  runner.RunFor(1.0f / 60.0f);
  if (Runtime::Get().activeScene().name() != o.track) {
    std::fprintf(stderr, "apex: track '%s' could not be loaded (see the log)\n", o.track.c_str());
    report.exitCode = kExitBadArguments;
    return report;
  }
  // The racers spawn in the race controller's Start, on the next frame: the grid grows first.
  ExtendGrid(o);

  Ref<Statistics> player;
  std::vector<RacerWatch> watched;
  // The unpaved stretches, as lap fractions, to time each racer on them.
  std::vector<TrackStretch> unpaved;
  for (TrackBuilder* builder : Object::FindObjectsOfType<TrackBuilder>())
    for (const TrackStretch& stretch : builder->stretches)
      if (!stretch.paved) unpaved.push_back(stretch);
  bool watching = false;
  float raceSeconds = 0;
  int racersDone = 0;
  auto started = std::chrono::steady_clock::now();
  auto observe = [&] {
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (race->raceStarted && !watching) {
      watching = true;
      started = std::chrono::steady_clock::now();
      for (Statistics* s : Object::FindObjectsOfType<Statistics>()) {
        RacerWatch& w = watched.emplace_back();
        w.stats = s;
        w.body = s->GetComponent<Rigidbody>();
        w.progress = s->GetComponent<ProgressTracker>();
        w.seenLap = s->lap;
        w.respawnsAtStart = s->respawnCount;
        w.report.lapTimes.reserve(static_cast<size_t>(std::max(race->totalLaps, 0)) + 2);
      }
    }
    racersDone = 0;
    if (watching) raceSeconds += Time::deltaTime;
    for (RacerWatch& w : watched) {
      Statistics* s = w.stats.get();
      if (!s) {
        ++racersDone;
        continue;
      }
      if (s->lap > w.seenLap) {
        if (w.seenLap >= 1) w.report.lapTimes.push_back(s->prevLapCounter());
        w.seenLap = s->lap;
      }
      w.report.respawns = s->respawnCount - w.respawnsAtStart;
      if (Done(*s)) {
        ++racersDone;
        w.still = 0;
        continue;
      }
      Rigidbody* body = w.body.get();
      float speed = body ? body->velocity().magnitude() : 0.0f;
      if (ProgressTracker* progress = w.progress.get(); progress && !unpaved.empty()) {
        WaypointCircuit* route = progress->circuit.get();
        float length = route ? route->Length() : 0.0f;
        if (length > 0) {
          float fraction = std::fmod(progress->progressDistance, length) / length;
          if (fraction < 0) fraction += 1;
          if (std::any_of(unpaved.begin(), unpaved.end(),
                          [&](const TrackStretch& st) { return st.Contains(fraction); }))
            w.report.unpavedSeconds += Time::deltaTime;
        }
      }
      w.still = speed < 0.5f ? w.still + Time::deltaTime : 0.0f;
      w.report.longestStandstill = std::max(w.report.longestStandstill, w.still);
    }
    if (watching && o.onFrame) {
      HeadlessRaceFrame frame;
      frame.raceStarted = true;
      frame.raceSeconds = raceSeconds;
      frame.racers = static_cast<int>(watched.size());
      frame.racersDone = racersDone;
      o.onFrame(frame);
    }
    if (watching) ++report.raceFrames;
  };
  auto playerDone = [&] {
    observe();
    RaceManager* race = RaceManager::instance;
    if (!player) {
      SceneObject* p = SceneObject::FindWithTag("Player");
      if (p) player = p->GetComponent<Statistics>();
      using Driver = HeadlessRaceOptions::PlayerDriver;
      if (player && o.playerDriver == Driver::Keyboard) {
        p->AddComponent<KeyboardDriver>();
      } else if (player && o.playerDriver == Driver::Opponent) {
        // The opponent driver rides the player's vehicle, as it does after a finish.
        if (auto* input = p->GetComponent<PlayerControl>()) input->SetEnabled(false);
        player->AIMode();
      }
    }
    if (!race) return true;
    if (o.stopAfterRaceSeconds > 0 && raceSeconds >= o.stopAfterRaceSeconds) return true;
    if (o.stop && o.stop()) return true;
    bool timeTrial = race->_raceType == RaceManager::RaceType::TimeTrial;
    if (timeTrial && player) {
      // The flying start hands the vehicle to the player; headless, the opponent driver rides on.
      SceneObject* p = player->gameObject();
      auto* driver = p->GetComponent<OpponentControl>();
      if (o.playerDriver == HeadlessRaceOptions::PlayerDriver::Opponent &&
          !p->GetComponent<TimeTrialConfig>() && (!driver || !driver->enabled()))
        player->AIMode();
      // A time trial never ends by itself: the run is its laps.
      if (player->lap - 1 >= race->totalLaps) return true;
    }
    bool playerEnded = race->raceCompleted || (player && player->knockedOut);
    if (!o.untilAllFinished) return playerEnded;
    return playerEnded && watching && racersDone == static_cast<int>(watched.size());
  };
  bool ended = runner.RunUntil(playerDone, kTimeLimitSeconds);
  // A time trial (or a run cut short) is still recording: what was recorded is kept too.
  if (ReplayManager* replay = ReplayManager::instance;
      replay && replay->replayState == ReplayManager::ReplayState::Recording)
    replay->StopRecording();
  // A recording asked for and not written is a failed run, whatever the race did.
  bool recordingLost = false;
  if (const ReplayManager* replay = ReplayManager::instance;
      replay && !replay->recordFile.empty() && replay->keptFile().empty()) {
    recordingLost = true;
    std::fprintf(stderr, "apex: the recording could not be written to %s (see the log)\n",
                 replay->recordFile.c_str());
  }
  report.raceWallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  report.ended = ended;
  report.simulatedSeconds = static_cast<float>(runner.elapsed());
  report.raceSeconds = raceSeconds;
  std::vector<RacerResult> rows = CollectResults();
  RaceManager* race = RaceManager::instance;
  if (!race || !player) {
    std::fprintf(stderr, "apex: track '%s' has no race or no player racer (see the log)\n",
                 o.track.c_str());
    report.exitCode = kExitBadArguments;
    return report;
  }
  report.laps = race->totalLaps;
  for (const RacerResult& r : rows) {
    HeadlessRacerReport line;
    for (RacerWatch& w : watched)
      if (w.stats.get() == r.stats) line = std::move(w.report);
    line.racer = r.racer;
    line.vehicle = r.vehicle;
    line.position = r.position;
    line.player = r.player;
    line.finished = r.finished;
    line.knockedOut = r.knockedOut;
    line.laps = static_cast<int>(line.lapTimes.size());
    line.bestLapSeconds = r.bestLap;
    line.totalSeconds = r.total;
    report.racers.push_back(std::move(line));
  }
  if (!ended) {
    report.exitCode = kExitUnfinished;
    if (!o.print) return report;
    std::string running;
    for (const RacerResult& r : rows)
      if (!r.finished && !r.knockedOut) running += (running.empty() ? "" : ", ") + r.racer;
    std::fprintf(stderr,
                 "apex: the race did not end within %.0f simulated minutes; still running: %s\n",
                 static_cast<double>(kTimeLimitSeconds / 60), running.c_str());
    return report;
  }
  report.exitCode = recordingLost ? kExitRecordingLost : kExitOk;
  if (!o.print) return report;
  bool drift = race->_raceType == RaceManager::RaceType::Drift;
  std::string type = kRaceTypes[static_cast<int>(race->_raceType)];
  int currencyAfter = store.GetInt("Currency");
  // A time trial's result is its laps: the player's lap times are printed too.
  const bool timeTrial = race->_raceType == RaceManager::RaceType::TimeTrial;
  std::vector<float> playerLaps;
  for (const HeadlessRacerReport& line : report.racers)
    if (line.player) playerLaps = line.lapTimes;
  if (o.json) {
    Json doc;
    doc["track"] = o.track;
    doc["raceType"] = type;
    doc["laps"] = race->totalLaps;
    doc["racers"] = static_cast<int>(rows.size());
    doc["seed"] = o.seed;
    doc["simulatedSeconds"] = std::round(runner.elapsed() * 100) / 100;
    Json results = Json::array();
    for (const RacerResult& r : rows) {
      Json row = {{"position", r.position},         {"racer", r.racer},
                  {"vehicle", r.vehicle},           {"player", r.player},
                  {"bestLap", TimeText(r.bestLap)}, {"bestLapSeconds", r.bestLap},
                  {"totalTime", TimeText(r.total)}, {"totalSeconds", r.total},
                  {"finished", r.finished},         {"knockedOut", r.knockedOut}};
      if (drift) {
        row["driftPoints"] = r.driftPoints;
        if (r.player) row["medal"] = r.position;
      }
      results.push_back(row);
    }
    doc["results"] = results;
    if (timeTrial) doc["lapTimes"] = playerLaps;
    doc["reward"] = currencyAfter - currencyBefore;
    doc["rewardSaved"] = store.keepsProgress();
    // Names come from the store and the content: never let one bad byte stop the output.
    std::printf("%s\n", doc.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return report;
  }
  std::printf("%s: %s, %d laps, %zu racers, seed %llu\n", o.track.c_str(), type.c_str(),
              race->totalLaps, rows.size(), static_cast<unsigned long long>(o.seed));
  std::printf("%-4s %-16s %-16s %-10s %-10s %s%s\n", "Pos", "Racer", "Vehicle", "Best lap", "Total",
              "Status", drift ? "  Points  Medal" : "");
  for (const RacerResult& r : rows) {
    std::string racer = r.racer + (r.player ? " *" : "");
    std::printf("%-4d %-16s %-16s %-10s %-10s %-11s", r.position, racer.c_str(), r.vehicle.c_str(),
                TimeText(r.bestLap).c_str(), TimeText(r.total).c_str(), StatusText(r).c_str());
    if (drift)
      std::printf(" %7.0f  %s", static_cast<double>(r.driftPoints),
                  r.player ? std::to_string(r.position).c_str() : "-");
    std::printf("\n");
  }
  if (timeTrial) {
    std::printf("lap times:");
    for (size_t k = 0; k < playerLaps.size(); ++k)
      std::printf("%s %zu %s", k ? "," : "", k + 1, TimeText(playerLaps[k]).c_str());
    std::printf("\n");
  }
  // A reward that could not reach the save file is not shown as if it had.
  bool unsaved = !o.savePath.empty() && !store.keepsProgress();
  std::printf("reward: %d%s\n", currencyAfter - currencyBefore, unsaved ? " (not saved)" : "");
  return report;
}

}  // namespace apex
