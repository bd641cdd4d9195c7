// The apex program: runs a scene headless (the window comes with the renderer).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/game_types.h"
#include "main/headless_program.h"
#include "main/headless_race.h"
#include "main/replay_commands.h"
#include "main/report_commands.h"
#include "main/sweep_command.h"
#include "main/sweep_race.h"
#include "main/windowed_game.h"
#include "platform/app/command_line.h"
#include "platform/app/engine_setup.h"
#include "platform/app/headless_runner.h"
#include "platform/app/window.h"
#include "platform/core/debug.h"
#include "platform/core/presentation.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "replay/replay_manager.h"

#ifndef APEX_VERSION
// Reads the command line and picks one mode of running: a balance sweep, a replay check, a report
// from a recording, a replay in the window, a screenshot, the game window, or a headless race or
// scene. The modes are tested in that order and each returns its exit code from main, so an
// earlier one wins when several are asked for. The screenshot and the window share one helper that
// turns race options into window options. A headless race with a report is tied together by a
// recording request made before the race and a callback run after it.
#define APEX_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kMenuScene = "Menu";

using apex::HeadlessProgram;
// Short names for the exit codes main returns itself; the other modes return codes of their own
// classes.
constexpr int kExitOk = HeadlessProgram::kExitOk;
constexpr int kExitStartFailed = HeadlessProgram::kExitStartFailed;
constexpr int kExitBadArguments = HeadlessProgram::kExitBadArguments;

int Fail(int code, const std::string& message) { return HeadlessProgram::Fail(code, message); }

/// `--report` after a headless race: the picture of the race just run.
int WriteReport(const apex::CommandLine& cl, int code) {
  // Bad arguments mean there is no race to picture, so that code passes through untouched.
  if (!cl.Has("--report") || code == apex::HeadlessRace::kExitBadArguments) return code;
  int written = apex::ReportCommands::FromLastRace(cl.Get("--report"));
  // A race that went wrong keeps its own code: an unfinished race (3) stays 3 even if the picture
  // is written, while a good race (0) whose picture fails returns the picture's 1.
  return code == kExitOk ? written : code;
}

apex::CommandLine MakeCommandLine() {
  apex::CommandLine cl;
  cl.AddFlag("--help", "show this text and exit");
  cl.AddFlag("--version", "print the version and exit");
  cl.AddFlag("--headless", "run without a window, as fast as possible");
  cl.AddOption("--scene", "NAME", "run this scene instead of a race");
  cl.AddOption("--seconds", "S", "simulated seconds to run headless (default 10)");
  cl.AddOption("--content", "DIR", "user content folder, searched before the bundled one");
  cl.AddOption("--save", "FILE", "save file (default $XDG_DATA_HOME/apex/save.db)");
  cl.AddFlag("--realtime", "headless: keep pace with the wall clock");
  cl.AddOption("--screenshot", "FILE", "render a frame of a race (or --scene) to a PNG and exit");
  cl.AddFlag("--fullscreen", "start the window full screen");
  cl.AddOption("--record", "FILE", "also write the race's recording to FILE");
  cl.AddOption("--replay", "FILE", "watch a recorded race in the window");
  cl.AddOption("--verify-replay", "FILE",
               "run a recorded race again headless and compare it tick by tick");
  cl.AddOption("--report", "FILE",
               "write the race report picture (PNG) of the --replay FILE or the --headless race");
  cl.AddFlag("--gles", "draw through an OpenGL ES 3 context (also APEX_GLES=1)");
  apex::HeadlessRace::AddOptions(cl);
  apex::SweepCommand::AddOptions(cl);
  return cl;
}

}  // namespace

int main(int argc, char** argv) {
  apex::CommandLine cl = MakeCommandLine();
  float seconds = 0;
  // A value here is an exit code that ends the program at once; an empty result lets main go on to
  // choose a mode.
  if (std::optional<int> done =
          HeadlessProgram::Start(cl, argc, argv, "apex", APEX_VERSION, seconds))
    return *done;
  // Read when the window opens, after the engine has started.
  if (cl.Has("--gles")) setenv("APEX_GLES", "1", 1);
  if (cl.Has("--sweep")) {
    auto sweep = apex::SweepCommand::ReadOptions(cl);
    if (!sweep) return Fail(kExitBadArguments, sweep.error());
    return apex::SweepCommand::Run(sweep.value());
  }
  if (cl.Has("--verify-replay"))
    return apex::ReplayCommands::VerifyCommand(cl.Get("--verify-replay"));
  if (cl.Has("--report")) {
    if (cl.Get("--report").empty())
      return Fail(kExitBadArguments, "argument '--report' needs a file");
    if (cl.Has("--replay"))
      return apex::ReportCommands::FromRecording(cl.Get("--replay"), cl.Get("--report"));
    // A report needs a recorded race, which neither a plain scene nor a race in the window
    // provides here.
    if (!cl.Has("--headless") || cl.Has("--scene"))
      return Fail(kExitBadArguments,
                  "argument '--report' needs --replay FILE or a --headless race");
    // Must be set before the race starts, since WriteReport draws from what was recorded while it
    // ran.
    apex::ReplayManager::next.record = true;
  }
  if (cl.Has("--replay")) {
    auto recording = apex::ReplayCommands::LoadRecording(cl.Get("--replay"));
    if (!recording) return Fail(kExitBadArguments, recording.error());
    // Checked after loading, so an unusable recording is reported as such even on a machine
    // without a display.
    if (!apex::Window::IsDisplayAvailable())
      return Fail(kExitStartFailed, "no display found; a replay is watched in a window");
    apex::WindowedGameOptions watch;
    watch.replay = recording.value();
    watch.fullscreen = cl.Has("--fullscreen");
    return apex::WindowedGame::Run(watch);
  }
  if (int refused = HeadlessProgram::PrepareRecording(cl); refused != kExitOk) return refused;
  std::vector<std::string> tracks = apex::HeadlessRace::Tracks();
  // Calling front() on an empty list is undefined, so a game without tracks gets an empty name.
  std::string defaultTrack = tracks.empty() ? "" : tracks.front();

  // The window and the screenshot take the race options of a headless race.
  auto windowRace = [&](apex::WindowedGameOptions& w) -> apex::Status {
    // The default track is filled in on a copy, so `cl` still tells which options the user gave.
    apex::CommandLine raceArgs = cl;
    if (!cl.Has("--track")) raceArgs.Set("--track", defaultTrack);
    auto race = apex::HeadlessRace::ReadOptions(raceArgs);
    if (!race) return apex::Error{race.error()};
    w.race = race.value();
    w.track = w.race.track;
    // The race options hold a seed either way (1 by default); this notes whether the user chose
    // it.
    w.seeded = cl.Has("--seed");
    return {};
  };

  if (cl.Has("--screenshot")) {
    apex::WindowedGameOptions shot;
    if (apex::Status s = windowRace(shot); !s) return Fail(kExitBadArguments, s.error());
    shot.seeded = true;  // the same picture on every run
    // The scene replaces the track only after the race options were checked, so a bad option is
    // refused even when --scene is given.
    if (cl.Has("--scene")) {
      shot.track = cl.Get("--scene");
      if (!apex::SceneManager::SceneExists(shot.track))
        return Fail(kExitBadArguments,
                    "unknown scene '" + apex::CommandLine::Printable(shot.track) + "'");
    }
    shot.screenshotFile = cl.Get("--screenshot");
    // The 10 second default belongs to headless runs; a screenshot is taken at 3 unless --seconds
    // is given.
    shot.screenshotSeconds = cl.Has("--seconds") ? seconds : 3.0f;
    return apex::WindowedGame::Screenshot(shot);
  }

  bool headless = cl.Has("--headless");
  // With --scene this block is skipped, so a scene without --screenshot runs headless whether or
  // not --headless is given.
  if (!headless && !cl.Has("--scene")) {
    if (apex::Window::IsDisplayAvailable()) {
      apex::WindowedGameOptions play;
      // The game opens on the menu; race options on the command line go straight to a race.
      bool raceAsked = false;
      for (const char* option : {"--track", "--type", "--laps", "--opponents", "--difficulty",
                                 "--vehicle", "--name", "--seed", "--record"})
        raceAsked = raceAsked || cl.Has(option);
      // When no menu scene exists, the window opens on a race on the default track instead.
      if (!raceAsked && apex::SceneManager::SceneExists(kMenuScene))
        play.track = kMenuScene;
      else if (apex::Status s = windowRace(play); !s)
        return Fail(kExitBadArguments, s.error());
      play.fullscreen = cl.Has("--fullscreen");
      return apex::WindowedGame::Run(play);
    }
    // Reached only without a display; the run then carries on below as if --headless had been
    // given.
    std::printf("apex: no display found; running a headless race on '%s' instead\n",
                apex::CommandLine::Printable(cl.Get("--track", defaultTrack)).c_str());
  }
  if (!cl.Has("--scene")) return HeadlessProgram::Race(cl, WriteReport);
  return HeadlessProgram::Scene(cl, seconds);
}
