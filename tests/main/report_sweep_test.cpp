// The report and sweep commands as a developer runs them: report pictures of a kept recording
// and of a headless race, sweeps with one CSV row per racer that repeat exactly, and their
// argument errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one run of the program left behind. A code of -1 means that no exit status was obtained, so
// a check against 0 or 2 fails on it.
struct ProgramRun {
  int code = -1;
  std::string out;  ///< stdout, and stderr when asked
};

/// A folder of this test process's own, so runs in other checkouts never share files; removed
/// when the process ends.
struct TestFolder {
  std::string path;
  TestFolder() {
    path = (std::filesystem::temp_directory_path() /
            ("apex_report_sweep_test_" + std::to_string(getpid())))
               .string();
    // Succeeds as well when the folder is already there.
    std::filesystem::create_directories(path);
  }
  ~TestFolder() {
    // The error_code overload reports a failed removal through ec instead of throwing, which would
    // end the process from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The folder is made on the first call and shared by every later one, so a file written by one run
// can be read by the next. As a function-local static it is destroyed, and the folder deleted, at
// normal process exit.
const std::string& Folder() {
  static const TestFolder folder;
  return folder.path;
}

// Runs the program through the shell and waits for it to end. args is pasted into the command line
// as it stands, so callers quote whatever the shell must not split, and can use shell syntax such
// as $(printf ...).
ProgramRun Apex(const std::string& args, bool withStderr = true) {
  // The cd makes relative file names in args land in the test folder, where Read looks for them.
  // The two assignments apply to this one command only and leave the test's own environment alone.
  std::string command = "cd " + Folder() + " && APEX_SAVE_PATH= XDG_DATA_HOME=" + Folder() + " " +
                        APEX_BINARY + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int status = pclose(pipe);
  // A program ended by a signal has no exit status and is reported as -1.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Gives the file's bytes unchanged. A file that can't be opened reads as an empty string, so tests
// check the size or line count before comparing two files.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts newline characters, so a last line without one is not counted.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ReportCommand, TheHeadlessRaceAndItsKeptRecordingGiveTheSamePicture) {
  const std::string dir = Folder();
  ProgramRun race = Apex("--headless --track Dustbowl --laps 1 --opponents 1 --record race.apexreplay "
                         "--report live.png");
  ASSERT_EQ(race.code, 0) << race.out;
  EXPECT_NE(race.out.find("wrote the race report live.png"), std::string::npos) << race.out;
  // Reads the recording the first run left in the shared folder, so it has to come after it.
  ProgramRun kept = Apex("--report kept.png --replay race.apexreplay");
  ASSERT_EQ(kept.code, 0) << kept.out;
  const std::string live = Read(dir + "/live.png");
  // Rules out a missing file, which would make substr(1, 3) throw and let two empty strings
  // compare equal.
  ASSERT_GT(live.size(), 10000u);
  // A PNG file starts with a non-text byte followed by these three letters.
  EXPECT_EQ(live.substr(1, 3), "PNG");
  EXPECT_EQ(live, Read(dir + "/kept.png"));
}

TEST(ReportCommand, BadArgumentsGiveOneLine) {
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program looks for it.
  std::ofstream(Folder() + "/not_a_recording.apexreplay") << "hello";
  for (Case c : {Case{"--report", 2, "needs a value"},
                 Case{"--report x.png", 2, "needs --replay FILE or a --headless race"},
                 Case{"--report x.png --replay missing.apexreplay", 2, "missing.apexreplay"},
                 Case{"--report x.png --replay not_a_recording.apexreplay", 2,
                      "not_a_recording.apexreplay"}}) {
    ProgramRun run = Apex(c.args);
    EXPECT_EQ(run.code, c.code) << c.args << "\n" << run.out;
    // stderr is merged into out, so the one line allowed is counted over both streams.
    EXPECT_EQ(Lines(run.out), 1) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }
}

TEST(SweepCommand, OneRowPerRacerOfEveryRaceAndTheSameCsvTwice) {
  // The inner quotes keep the plan a single shell argument despite its spaces. It spans 2 tracks x
  // 1 vehicle x 2 difficulties = 4 races.
  const std::string plan =
      "\"tracks=Coastline,Ridge vehicles=RoadBike difficulties=Easy,Hard laps=1 opponents=1\"";
  ProgramRun first = Apex("--sweep " + plan + " --jobs 2 --sweep-csv first.csv");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("sweep: 4/4 races done"), std::string::npos) << first.out;
  // Same plan, again with two jobs, so the files match only if row order and values don't depend
  // on which race ends first.
  ProgramRun second = Apex("--sweep " + plan + " --jobs 2 --sweep-csv second.csv");
  ASSERT_EQ(second.code, 0) << second.out;
  const std::string csv = Read(Folder() + "/first.csv");
  // A header and two racers in each of 2 tracks x 2 difficulties.
  ASSERT_EQ(Lines(csv), 1 + 4 * 2) << csv;
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "track,type,player_vehicle,difficulty,seed,racer,vehicle,player,position,laps,"
            "best_lap,total,respawns,finished,unpaved");
  // The leading newline ties the match to the start of a row. The final 1 is the seed column,
  // which the plan leaves unset.
  EXPECT_NE(csv.find("\nCoastline,Circuit,RoadBike,Easy,1,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nRidge,Circuit,RoadBike,Hard,1,"), std::string::npos) << csv;
  EXPECT_EQ(csv, Read(Folder() + "/second.csv"));
  // The picture was not asked for by name: it takes the CSV's name with a png ending.
  const std::string picture = Read(Folder() + "/first.png");
  ASSERT_GT(picture.size(), 5000u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
}

TEST(SweepCommand, BadPlansAndJobsGiveOneLineAndExitTwo) {
  struct Case {
    const char* args;
    const char* says;
  };
  // In the printf cases the shell produces the real control byte: octal 033 is 27, or hex 1B, and
  // the message must show it as the four characters \x1B. The seed 4294967296 is 2^32, one past
  // the largest accepted.
  for (Case c : {Case{"--sweep tracks=Atlantis", "unknown track 'Atlantis'"},
                 Case{"--sweep vehicles=Broom", "unknown vehicle 'Broom'"},
                 Case{"--sweep difficulties=Insane", "unknown difficulty 'Insane'"},
                 Case{"--sweep types=Derby", "unknown type 'Derby'"},
                 Case{"--sweep seeds=5-2", "'seeds' must be a whole number from 5"},
                 Case{"--sweep seeds=1-9999999", "longer than"},
                 Case{"--sweep laps=0", "'laps' must be a whole number from 1 to 99"},
                 // The bounds a single race has: 99 laps, 99 opponents, 32-bit seeds.
                 Case{"--sweep laps=100", "'laps' must be a whole number from 1 to 99"},
                 Case{"--sweep opponents=100", "'opponents' must be a whole number from 0 to 99"},
                 Case{"--sweep seeds=4294967296", "from 0 to 4294967295, got '4294967296'"},
                 // Text quoted back stays on one line, control bytes written as escapes.
                 Case{"--sweep \"$(printf 'tracks=A\\033B')\"", "unknown track 'A\\x1BB'"},
                 Case{"--sweep \"$(printf 'x\\ry=1')\"", "unknown key 'x\\ry'"},
                 Case{"--sweep colour=red", "unknown key 'colour'"},
                 Case{"--sweep tracks", "expected key=value"},
                 Case{"--sweep \"laps=1 laps=2\"", "'laps' given twice"},
                 Case{"--sweep laps=1 --jobs 0", "'--jobs' must be from 1 to 256"},
                 Case{"--sweep laps=1 --jobs 9999", "'--jobs' must be from 1 to 256"},
                 Case{"--sweep laps=1 --sweep-csv ''", "'--sweep-csv' needs a file"}}) {
    ProgramRun run = Apex(c.args);
    EXPECT_EQ(run.code, 2) << c.args << "\n" << run.out;
    EXPECT_EQ(Lines(run.out), 1) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }
}

}  // namespace
