// Recorded races on the bundled tracks: a headless race run again on its recording is identical,
// an altered tick is found, the results after a replay are still the race's, and kept replays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hud/race_ui.h"
#include "main/headless_race.h"
#include "main/replay_commands.h"
#include "platform/app/headless_runner.h"
#include "platform/content/content.h"
#include "platform/core/scene_object.h"
#include "platform/store/store.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_text.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "replay/replay_file.h"
#include "replay/replay_manager.h"
#include "replay/replay_storage.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

// Races on the bundled content, with a temporary folder for each test. Tests that need only the
// file and the report go through Record; those that look at live race objects call
// HeadlessRace::Race themselves, because Record resets the runtime before it returns.
class RecordedRaceTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    dir = fs::temp_directory_path() / ("apex_recorded_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The request is static and outlives the runtime, so one left set by a failed test could make
    // the next test's race record.
    ReplayManager::next = ReplayRequest{};
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
    fs::remove_all(dir);
  }
  HeadlessRaceOptions Options(const std::string& track, const std::string& type, int opponents) {
    HeadlessRaceOptions o;
    o.track = track;
    o.raceType = type;
    o.laps = 1;
    o.opponents = opponents;
    // A fixed seed gives each run the same setup. The recording carries it, and the tests read it
    // back from there.
    o.seed = 5;
    o.print = false;
    return o;
  }
  /// Runs the race headless with its recording written to `file`.
  HeadlessRaceReport Record(const HeadlessRaceOptions& o, const std::string& file) {
    // The request is made after the reset and just before the race that is to use it. The second
    // reset destroys the scene, so callers may use the report but no race object.
    Runtime::Get().Reset();
    ReplayManager::next.recordFile = file;
    HeadlessRaceReport report = HeadlessRace::Race(o);
    Runtime::Get().Reset();
    return report;
  }
  fs::path dir;
};

TEST_F(RecordedRaceTest, AHeadlessRaceRunAgainOnItsRecordingIsIdentical) {
  struct Case {
    const char* track;
    const char* type;
    int opponents;
  };
  // A circuit with two opponents covers several racers, 3 in the file; the time trial covers a
  // player alone, 1 in the file.
  for (const Case& c : {Case{"Coastline", "Circuit", 2}, Case{"Coastline", "TimeTrial", 0}}) {
    const std::string file = (dir / (std::string(c.type) + ".apexreplay")).string();
    ASSERT_EQ(Record(Options(c.track, c.type, c.opponents), file).exitCode, 0) << c.track;
    auto recording = ReplayCommands::LoadRecording(file);
    ASSERT_TRUE(recording.ok()) << recording.error();
    const ReplayFile& r = *recording.value();
    EXPECT_EQ(r.racerCount(), c.opponents + 1) << c.track;
    // A recording of a few ticks would make the comparison below pass without proving much.
    EXPECT_GT(r.tickCount(), 1000) << c.track;
    EXPECT_EQ(r.setup.seed, 5u);
    EXPECT_EQ(r.raceType, c.type);
    bool lapSeen = false;
    for (const ReplayFile::Event& e : r.events)
      lapSeen = lapSeen || (e.type == ReplayFile::Event::Type::Lap && r.racers[e.racer].player);
    EXPECT_TRUE(lapSeen) << "the player's lap is among the events";

    // The result is a plain value and can be read after the reset has taken the rerun's scene
    // away.
    ReplayVerification v = ReplayCommands::Verify(recording.value());
    Runtime::Get().Reset();
    EXPECT_FALSE(v.diverged) << c.track << ": tick " << v.tick << " racer " << v.racer << ": "
                             << v.detail;
    // A comparison that stopped early would also report no divergence, so the count has to reach
    // the recording's end.
    EXPECT_EQ(v.ticksCompared, r.tickCount()) << c.track;
  }
}

TEST_F(RecordedRaceTest, AnAlteredTickIsReportedAsTheFirstDivergence) {
  const std::string file = (dir / "race.apexreplay").string();
  ASSERT_EQ(Record(Options("Coastline", "Circuit", 1), file).exitCode, 0);
  Result<ReplayFile> loaded = ReplayFile::Load(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ReplayFile altered = std::move(loaded.value());
  // Index 1 is the single opponent, and stored positions count a thousand steps to the metre. The
  // change is made on the stored frame, so nothing is quantised again and no other tick is
  // touched.
  altered.MutableStored(1, 700).position[0] += 250;  // a quarter of a metre aside
  const std::string changed = (dir / "altered.apexreplay").string();
  ASSERT_TRUE(altered.Save(changed).ok());

  auto recording = ReplayCommands::LoadRecording(changed);
  ASSERT_TRUE(recording.ok()) << recording.error();
  ReplayVerification v = ReplayCommands::Verify(recording.value());
  EXPECT_TRUE(v.diverged);
  // Tick 700 as the first divergence also says that ticks 0 to 699 matched for both racers.
  EXPECT_EQ(v.tick, 700);
  EXPECT_EQ(v.racer, 1);
  EXPECT_NE(v.detail.find("position off by 0.25"), std::string::npos) << v.detail;
}

TEST_F(RecordedRaceTest, ResultsAfterTheReplayStillShowWhoWasRunning) {
  Store::SetMain(Store::OpenMemory());
  HeadlessRaceOptions o = Options("Coastline", "Circuit", 3);
  o.difficulty = "Easy";
  // A headless race keeps no replay of its own; this one is watched, so it is asked to record.
  ReplayManager::next.record = true;
  std::vector<int> lapsAtReplay;
  // Set once by the stop function, this doubles as its "already done" mark, and the check after
  // the race shows that the moment was reached.
  ReplayManager* replay = nullptr;
  // The replay is watched the moment the player's race ends, before anyone else finishes.
  o.stop = [&] {
    // Asked again and again while the race runs, so each object is checked before use. Returning
    // true ends the headless run but leaves the scene standing, which is why the pointers still
    // serve below.
    RaceManager* race = RaceManager::instance;
    if (!race || !race->raceCompleted || replay) return false;
    replay = ReplayManager::instance;
    replay->ViewReplay();
    // Laps are kept in the order the search returns them and compared by index later, so both
    // searches must give the same racers in the same order.
    for (Statistics* s : Object::FindObjectsOfType<Statistics>()) lapsAtReplay.push_back(s->lap);
    return true;
  };
  HeadlessRace::Race(o);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Playing);
  HeadlessRunner runner;
  runner.RunFor(8);  // past the hand-over to the results, the replay running behind them
  RaceManager* race = RaceManager::instance;
  EXPECT_EQ(race->_raceState, RaceManager::RaceState::Complete);
  // The results' and the replay screen's buttons, as a player presses them.
  auto press = [](const char* path) {
    // A missing path, an object without a button and a click that is refused all come back as
    // false, so one assertion on press covers them.
    Transform* t = RaceUI::instance->transform()->Find(path);
    UIButton* button = t ? t->gameObject()->GetComponent<UIButton>() : nullptr;
    return button && button->Click();
  };
  ASSERT_TRUE(press("RaceCompletePanel/ReplayButton"));
  EXPECT_EQ(race->_raceState, RaceManager::RaceState::Replay);
  ASSERT_TRUE(press("ReplayPanel/ForwardFastButton"));
  EXPECT_EQ(replay->playbackSpeed(), 4);
  ASSERT_TRUE(press("ReplayPanel/PauseButton"));
  EXPECT_EQ(replay->playbackSpeed(), 0);
  // Time runs on while the replay is paused, so the rewind button is pressed on a settled pause
  // and not in the same instant.
  runner.RunFor(1);
  ASSERT_TRUE(press("ReplayPanel/RewindButton"));
  EXPECT_EQ(replay->playbackSpeed(), -1) << "a speed button ends the pause";
  runner.RunFor(1);
  ASSERT_TRUE(press("ReplayPanel/RestartButton"));
  // Checked before the runner goes on, since the next playback tick would move the frame away from
  // 0.
  EXPECT_EQ(replay->CurrentFrame, 0);
  runner.RunFor(1);
  ASSERT_TRUE(press("ReplayPanel/ExitButton"));
  EXPECT_EQ(race->_raceState, RaceManager::RaceState::Complete);
  runner.RunFor(0.5f);

  std::vector<Statistics*> racers = Object::FindObjectsOfType<Statistics>();
  int running = 0;
  for (size_t i = 0; i < racers.size(); ++i) {
    EXPECT_EQ(racers[i]->lap, lapsAtReplay[i]) << "no lap is counted during the replay";
    if (!racers[i]->finishedRace) ++running;
  }
  // Without this guard the row count below could pass as 0 equal to 0.
  ASSERT_GT(running, 0) << "the test needs a racer still running at the player's finish";
  int runningRows = 0;
  // Rows without a total time text are skipped, so only filled rows count towards the match.
  for (const RaceUI::RacerInfoUI& row : RaceUI::instance->raceResults)
    if (UIText* total = row.totalTime; total && total->text == "Running...") ++runningRows;
  EXPECT_EQ(runningRows, running);
}

TEST_F(RecordedRaceTest, ARecordingThatCannotBeWrittenAtTheEndFailsTheRun) {
  // The program refuses such a file before the race; one that becomes unwritable while the race
  // runs (here: never writable) still fails the run instead of reporting success.
  const fs::path blocker = dir / "blocker";
  // The temporary stream closes at the end of the statement, leaving an ordinary file where the
  // recording's folder would have to be. No folder can be made under it, so the write fails on
  // every platform.
  std::ofstream(blocker) << "a file, not a folder";
  HeadlessRaceReport report =
      Record(Options("Coastline", "Circuit", 0), (blocker / "race.apexreplay").string());
  // The lost recording has an exit code of its own, so a caller can tell it from a race that
  // failed.
  EXPECT_EQ(report.exitCode, HeadlessRace::kExitRecordingLost);
  EXPECT_TRUE(report.ended) << "the race itself ran to its end";
}

// A headless race has no replay screen: it records only where the recording is kept (beside a
// save file) or asked for, and a race in memory with nothing asked holds no frames. A recording
// only kept moves into its file; one asked for stays to be read.
TEST_F(RecordedRaceTest, AHeadlessRaceRecordsOnlyWhatIsKeptOrAskedFor) {
  struct Case {
    const char* name;
    bool saveFile;
    bool asked;
    bool recorded;
  };
  for (const Case& c : {Case{"in memory", false, false, false}, Case{"asked", false, true, true},
                        Case{"kept beside the save", true, false, true}}) {
    SCOPED_TRACE(c.name);
    Runtime::Get().Reset();
    HeadlessRaceOptions o = Options("Dustbowl", "Circuit", 1);
    // One second of racing is enough to tell some frames from none.
    o.stopAfterRaceSeconds = 1;
    if (c.saveFile) o.savePath = (dir / "save.db").string();
    // Set for every case, to false as well, so that a request from the case before cannot linger.
    ReplayManager::next.record = c.asked;
    HeadlessRaceReport report = HeadlessRace::Race(o);
    ASSERT_EQ(report.exitCode, 0);
    ReplayManager* replay = ReplayManager::instance;
    ASSERT_NE(replay, nullptr);
    // TotalFrames remembers how much was recorded, while GetTotalFrames counts what the records
    // still hold. For the race kept beside the save the first is above 0 and the second is 0, as
    // its frames have moved to the file.
    EXPECT_EQ(replay->TotalFrames > 0, c.recorded);
    EXPECT_EQ(replay->GetTotalFrames() > 0, c.asked);
    EXPECT_EQ(!replay->keptFile().empty(), c.saveFile);
  }
  // The last case used a save file inside the test's folder. Going back to a store in memory lets
  // go of it before TearDown deletes the folder.
  Runtime::Get().Reset();
  Store::SetMain(Store::OpenMemory());
}

TEST_F(RecordedRaceTest, TheNewestTenReplaysAreKeptBesideTheSave) {
  const std::string save = (dir / "save.db").string();
  Store::SetMain(Store::OpenFile(save));
  EXPECT_EQ(ReplayStorage::ReplayFolder(), (dir / "replays").string());
  ReplayFile replay;
  replay.setup.track = "Coastline";
  replay.AddRacer({});
  std::vector<std::string> kept;
  // Twelve files against a limit of ten must cost the two oldest, kept[0] and kept[1]. The calls
  // follow each other at once, so names have to stay distinct and in order of age even then.
  for (int k = 0; k < 12; ++k) {
    Result<std::string> file = ReplayStorage::KeepReplay(replay);
    ASSERT_TRUE(file.ok()) << file.error();
    kept.push_back(file.value());
  }
  std::vector<std::string> left = ReplayStorage::KeptReplays();
  ASSERT_EQ(left.size(), 10u);
  EXPECT_FALSE(fs::exists(kept[0]));
  EXPECT_FALSE(fs::exists(kept[1]));
  EXPECT_EQ(left.back(), kept.back());
  Store::SetMain(Store::OpenMemory());
  EXPECT_EQ(ReplayStorage::ReplayFolder(), "") << "a store in memory keeps nothing";
}

TEST_F(RecordedRaceTest, RecordingsForOtherContentOrTracksAreRefused) {
  const std::string file = (dir / "race.apexreplay").string();
  ReplayFile replay;
  replay.setup.track = "Coastline";
  // With the true hash in place, each refusal below can only come from the one thing changed for
  // it.
  replay.contentHash = ReplayStorage::ContentHash();
  ASSERT_TRUE(replay.Save(file).ok());
  EXPECT_TRUE(ReplayCommands::LoadRecording(file).ok());

  replay.setup.track = "Atlantis";
  ASSERT_TRUE(replay.Save(file).ok());
  auto lacking = ReplayCommands::LoadRecording(file);
  ASSERT_FALSE(lacking.ok());
  EXPECT_EQ(lacking.error(), file + ": made on track 'Atlantis', which this game lacks");

  // The right track is put back first, so the kind alone is wrong: a sound ghost file is still no
  // race recording.
  replay.setup.track = "Coastline";
  replay.kind = ReplayFile::Kind::Ghost;
  ASSERT_TRUE(replay.Save(file).ok());
  EXPECT_FALSE(ReplayCommands::LoadRecording(file).ok());

  // A user content folder that changes one vehicle makes the recording stale.
  replay.kind = ReplayFile::Kind::Race;
  ASSERT_TRUE(replay.Save(file).ok());
  const fs::path user = dir / "content";
  fs::create_directories(user / "templates/vehicles");
  fs::copy_file(fs::path(APEX_TEST_CONTENT_DIR) / "templates/vehicles/coupe.json",
                user / "templates/vehicles/coupe.json");
  // A trailing newline leaves the vehicle itself as it was, yet the recording must count as stale.
  std::ofstream(user / "templates/vehicles/coupe.json", std::ios::app) << "\n";
  Content::SetUserRoot(user.string());
  auto stale = ReplayCommands::LoadRecording(file);
  // Put back before the assertions, because a failing ASSERT leaves the test at once and the user
  // folder would stay set for the tests after it.
  Content::SetUserRoot("");
  ASSERT_FALSE(stale.ok());
  EXPECT_NE(stale.error().find("made for other content"), std::string::npos) << stale.error();
}

}  // namespace
}  // namespace apex
