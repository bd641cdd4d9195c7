// The headless runs both programs share.
#include "main/headless_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

#include "main/game_types.h"
#include "main/headless_race.h"
#include "main/sweep_race.h"
#include "platform/app/engine_setup.h"
#include "platform/app/headless_runner.h"
#include "platform/core/presentation.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "replay/replay_file.h"
#include "replay/replay_manager.h"

namespace apex {

std::optional<int> HeadlessProgram::Start(CommandLine& cl, int argc, char** argv,
                                          const char* program, const char* version,
                                          float& seconds, bool alwaysHeadless) {
#ifdef __GLIBC__
  // Blocks of 128 KB and more come from the system and go back to it when freed. glibc would
  // otherwise raise that bound past each large block freed, and the scratch of loading a track
  // (its meshes, trees and edge data) would stay behind in the heap for the whole run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  if (Status parsed = cl.Parse(argc, argv); !parsed) return Fail(kExitBadArguments, parsed.error());
  if (cl.Has("--help")) {
    std::fputs(cl.Usage(program).c_str(), stdout);
    return kExitOk;
  }
  if (cl.Has("--version")) {
    std::printf("%s %s\n", program, version);
    return kExitOk;
  }
  auto asked = cl.GetFloat("--seconds", 10, 0, kMaxSeconds);
  if (!asked) return Fail(kExitBadArguments, asked.error());
  seconds = asked.value();
  if (Status content = CheckUserContent(cl); !content)
    return Fail(kExitBadArguments, content.error());

  EngineOptions options;
  options.argv0 = argc > 0 ? argv[0] : program;
  options.userContent = cl.Get("--content");
  options.savePath = cl.Get("--save");
  // A headless race (or a replay's verification) without --save keeps its progress in a store
  // of its own in memory: the save file is not opened for it (nor SQLite started), only for the
  // window and --scene, which go on to use it.
  bool headless = alwaysHeadless || cl.Has("--headless") || cl.Has("--verify-replay");
  if (headless && !cl.Has("--save") && !cl.Has("--scene")) options.savePath = ":memory:";
  if (Status ready = EngineSetup::Init(options); !ready)
    return Fail(kExitStartFailed, ready.error());
  RegisterGameTypes();

  if (cl.Has("--list")) {
    std::fputs(HeadlessRace::ListText().c_str(), stdout);
    return kExitOk;
  }
  return std::nullopt;
}

int HeadlessProgram::Fail(int code, const std::string& message) {
  // Always one line: a newline inside a quoted value is written as an escape.
  std::string line = message;
  for (size_t at = line.find_first_of("\r\n"); at != std::string::npos;
       at = line.find_first_of("\r\n", at))
    line.replace(at, 1, line[at] == '\n' ? "\\n" : "\\r");
  std::fprintf(stderr, "apex: %s\n", line.c_str());
  return code;
}

Status HeadlessProgram::CheckUserContent(const CommandLine& cl) {
  std::string dir = cl.Get("--content");
  std::string source = "argument '--content'";
  if (!cl.Has("--content")) {
    const char* env = std::getenv("APEX_CONTENT_PATH");
    if (!env || !*env) return {};
    dir = env;
    source = "APEX_CONTENT_PATH";
  }
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    return Error{source + " names no such folder: '" + CommandLine::Printable(dir) + "'"};
  if (!std::filesystem::is_directory(dir, ec))
    return Error{source + " is not a folder: '" + CommandLine::Printable(dir) + "'"};
  return {};
}

int HeadlessProgram::PrepareRecording(const CommandLine& cl) {
  if (!cl.Has("--record")) return kExitOk;
  if (cl.Get("--record").empty())
    return Fail(kExitBadArguments, "argument '--record' needs a file");
  // Refused before the race is run, not after it is lost.
  if (Status writable = ReplayFile::CheckWritable(cl.Get("--record")); !writable)
    return Fail(kExitBadArguments, "argument '--record': " + writable.error());
  ReplayManager::next.recordFile = cl.Get("--record");
  return kExitOk;
}

int HeadlessProgram::Race(const CommandLine& cl, int (*report)(const CommandLine&, int)) {
  std::vector<std::string> tracks = HeadlessRace::Tracks();
  if (!cl.Has("--track") && tracks.empty())
    return Fail(kExitBadArguments, "no track in the content folders (see --list)");
  CommandLine raceArgs = cl;
  if (!cl.Has("--track")) raceArgs.Set("--track", tracks.front());
  auto race = HeadlessRace::ReadOptions(raceArgs);
  if (!race) return Fail(kExitBadArguments, race.error());
  // Log lines go to stderr; the results alone go to stdout.
  int code = cl.Has("--csv") ? SweepRace::RaceCsv(race.value()) : HeadlessRace::Run(race.value());
  if (report) code = report(cl, code);
  Runtime::Get().Reset();
  return code;
}

int HeadlessProgram::Scene(const CommandLine& cl, float seconds) {
  std::string scene = cl.Get("--scene", "Sandbox");
  if (!SceneManager::SceneExists(scene))
    return Fail(kExitBadArguments, "unknown scene '" + CommandLine::Printable(scene) + "'");
  // Load at the end of the first frame, so the scene starts exactly as a scene change does.
  Presentation::enabled = false;  // nobody watches
  SceneManager::LoadScene(scene);
  HeadlessRunner runner;
  runner.realtime = cl.Has("--realtime");
  runner.RunFor(1.0f / 60.0f);
  if (Runtime::Get().activeScene().name() != scene)
    return Fail(kExitBadArguments, "scene '" + scene + "' could not be loaded (see the log)");
  double loaded = runner.elapsed();
  runner.RunFor(seconds);
  std::printf("apex: ran scene '%s' for %.2f simulated seconds\n", scene.c_str(),
              runner.elapsed() - loaded);
  Runtime::Get().Reset();
  return kExitOk;
}

}  // namespace apex
