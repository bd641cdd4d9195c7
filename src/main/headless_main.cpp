// The apex_headless program: headless races, recordings and their verification, and scenes run
// with nobody watching, exactly as `apex --headless` runs them, in a program that links no
// window, graphics or sound library (and no picture writer): what the sweep's race processes,
// the benchmarks and the replay gate run.
#include <cstdio>
#include <optional>
#include <string>

#include "main/game_types.h"
#include "main/headless_program.h"
#include "main/headless_race.h"
#include "main/replay_commands.h"
#include "main/sweep_race.h"
#include "platform/app/command_line.h"
#include "platform/app/engine_setup.h"

#ifndef APEX_VERSION
#define APEX_VERSION "0.0.0"
#endif

namespace {

using apex::HeadlessProgram;

apex::CommandLine MakeCommandLine() {
  apex::CommandLine cl;
  cl.AddFlag("--help", "show this text and exit");
  cl.AddFlag("--version", "print the version and exit");
  cl.AddFlag("--headless", "accepted for the same command lines as apex; always headless");
  cl.AddOption("--scene", "NAME", "run this scene instead of a race");
  cl.AddOption("--seconds", "S", "simulated seconds to run the scene (default 10)");
  cl.AddOption("--content", "DIR", "user content folder, searched before the bundled one");
  cl.AddOption("--save", "FILE", "save file (default $XDG_DATA_HOME/apex/save.db)");
  cl.AddFlag("--realtime", "keep pace with the wall clock");
  cl.AddOption("--record", "FILE", "also write the race's recording to FILE");
  cl.AddOption("--verify-replay", "FILE", "run a recorded race again and compare it tick by tick");
  apex::HeadlessRace::AddOptions(cl);
  apex::SweepRace::AddOptions(cl);
  return cl;
}

}  // namespace

int main(int argc, char** argv) {
  apex::CommandLine cl = MakeCommandLine();
  float seconds = 0;
  if (std::optional<int> done =
          HeadlessProgram::Start(cl, argc, argv, "apex_headless", APEX_VERSION, seconds, true))
    return *done;
  if (cl.Has("--verify-replay"))
    return apex::ReplayCommands::VerifyCommand(cl.Get("--verify-replay"));
  if (int refused = HeadlessProgram::PrepareRecording(cl); refused != HeadlessProgram::kExitOk)
    return refused;
  if (cl.Has("--scene")) return HeadlessProgram::Scene(cl, seconds);
  return HeadlessProgram::Race(cl);
}
