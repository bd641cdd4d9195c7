// The program's replay commands: recordings loaded for the window and verified headless.
#include "main/replay_commands.h"

#include <cstdio>

#include "platform/core/runtime.h"
#include "platform/core/scene_manager.h"
#include "replay/replay_manager.h"
#include "replay/replay_storage.h"

namespace apex {

// Loads race recordings and proves them by running the same race again. Loading refuses ghosts,
// recordings made with other content and unknown tracks, so the steps after it can rely on those
// checks. Verifying turns the recorded setup into headless options, leaves a request in
// ReplayManager::next for the race to pick up, and reads the result from an object shared with it.
Result<std::shared_ptr<const ReplayFile>> ReplayCommands::LoadRecording(const std::string& path) {
  Result<ReplayFile> loaded = ReplayFile::Load(path);
  if (!loaded) return Error{loaded.error()};
  if (loaded->kind != ReplayFile::Kind::Race)
    return Error{path + ": a best-lap ghost, not the recording of a race"};
  if (Status content = loaded->CheckContent(ReplayStorage::ContentHash(), path); !content)
    return Error{content.error()};
  if (!SceneManager::SceneExists(loaded->setup.track))
    return Error{path + ": made on track '" + loaded->setup.track + "', which this game lacks"};
  return std::make_shared<const ReplayFile>(std::move(loaded.value()));
}

HeadlessRaceOptions ReplayCommands::OptionsFor(const ReplayFile& recording) {
  const ReplayFile::RaceSetup& s = recording.setup;
  HeadlessRaceOptions o;
  o.track = s.track;
  o.raceType = s.raceType;
  o.difficulty = s.difficulty;
  o.vehicle = s.vehicle;
  o.playerName = s.playerName;
  o.laps = s.laps;
  o.opponents = s.opponents;
  o.extraGridSlots = s.extraGridSlots;
  o.seed = s.seed;
  // A time trial has no end of its own: it runs as many laps as the recording holds.
  if (recording.raceType == "TimeTrial") o.laps = recording.totalLaps;
  return o;
}

ReplayVerification ReplayCommands::Verify(const std::shared_ptr<const ReplayFile>& recording) {
  // Shared because the stop callback and the pending request both hold it while the race fills it
  // in.
  auto verification = std::make_shared<ReplayVerification>();
  verification->recording = recording;
  HeadlessRaceOptions o = OptionsFor(*recording);
  o.print = false;
  // Every recorded tick is compared; a recording cut short ends the comparison where it ends.
  const int recorded = recording->tickCount();
  // With 600 recorded ticks the run stops once 600 are compared, or earlier at the first
  // difference.
  o.stop = [verification, recorded] {
    return verification->diverged || verification->ticksCompared >= recorded;
  };
  // Has to be in place before Race, and is cleared afterwards so that a later race does not verify
  // against this recording.
  ReplayManager::next.verify = verification;
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ReplayManager::next = ReplayRequest{};
  ReplayVerification& v = *verification;
  // Tested first, because a refused race also has too few ticks and would otherwise be reported as
  // having ended early.
  if (!v.diverged && report.exitCode == HeadlessRace::kExitBadArguments) {
    v.diverged = true;
    v.tick = 0;
    v.detail = "the race could not be set up again (see the log)";
  } else if (!v.diverged && v.ticksCompared < recorded) {
    v.diverged = true;
    // Ticks count from 0, so after 450 compared ticks the first one without a counterpart is tick
    // 450.
    v.tick = v.ticksCompared;
    v.detail = "the race ended before the recording did (" + std::to_string(recorded) + " ticks)";
  }
  return v;
}

int ReplayCommands::VerifyCommand(const std::string& path) {
  Result<std::shared_ptr<const ReplayFile>> recording = LoadRecording(path);
  if (!recording) {
    std::fprintf(stderr, "apex: %s\n", recording.error().c_str());
    return kExitBadFile;
  }
  ReplayVerification v = Verify(recording.value());
  // The result is a copy and the recording is still held here, so both can be printed after the
  // reset.
  Runtime::Get().Reset();
  if (!v.diverged) {
    std::printf("identical\n");
    return kExitIdentical;
  }
  const ReplayFile& file = *recording.value();
  std::string racer = "the whole field";
  // An index outside the recorded racers keeps the general wording; index 0 is shown as racer 1.
  if (v.racer >= 0 && v.racer < file.racerCount())
    racer = "racer " + std::to_string(v.racer + 1) + " (" + file.racers[v.racer].name + ")";
  std::printf("diverged at tick %d (%.2f s), %s: %s\n", v.tick,
              static_cast<double>(static_cast<float>(v.tick) * file.tickSeconds), racer.c_str(),
              v.detail.c_str());
  return kExitDiverged;
}

}  // namespace apex
