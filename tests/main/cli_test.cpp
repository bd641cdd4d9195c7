// The apex program as a user runs it: help, version, scenes, argument errors and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built programs as child processes through the shell and judges them by exit code and
// printed text alone. Apex puts the command together, reads its output to the end and returns both
// in this struct, where the code stays -1 if the shell could not be started or did not exit
// normally. The expected codes are 0 for success and 2 for a refusal. Runs share the data folder
// of CliDataDir by default, so a replay recorded by one run can be checked by the next.
struct ProgramRun {
  int code = -1;
  std::string out;  ///< stdout and stderr together
};

// The data folder of this test process: its own, so tests run side by side (and runs of other
// checkouts) never share a save file, and made before any test writes into it. Removed at exit.
class CliDataDir : public ::testing::Environment {
 public:
  static const std::string& Path() {
    // A local static is initialised once, on the first call, so the folder exists before any
    // caller gets its path, whichever test runs first.
    static const std::string path = [] {
      std::string dir = "/tmp/apex_cli_test_data_" + std::to_string(getpid());
      std::filesystem::create_directories(dir);
      return dir;
    }();
    return path;
  }
  void TearDown() override {
    // With an error code passed in, a failed removal is ignored instead of throwing during the
    // shutdown of the tests.
    std::error_code error;
    std::filesystem::remove_all(Path(), error);
  }
};

// The variable is there only for its initialiser, which registers the folder's clean-up before the
// tests start. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const cliDataDir =
    ::testing::AddGlobalTestEnvironment(new CliDataDir);

// Runs the program with the arguments (already shell-quoted) and no save file of the user's.
ProgramRun Apex(const std::string& args, bool withStderr = true, const std::string& env = "",
               const char* program = APEX_BINARY) {
  // The assignments in front of the program hold for that one command. env comes after the
  // defaults because the shell takes the last assignment to a name, so a test can replace
  // XDG_DATA_HOME. The pipe carries stdout only: stderr is either merged into it or thrown away.
  std::string command = "APEX_SAVE_PATH= XDG_DATA_HOME=" + CliDataDir::Path() + " " +
                        env + " " + program + " " + args +
                        (withStderr ? " 2>&1" : " 2>/dev/null");
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // Closing comes after the output has been read to its end, so a child with much to say is not
  // cut off or left waiting on a full pipe. The value is a wait status, from which the exit code
  // still has to be taken.
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Cli, HelpAndVersion) {
  ProgramRun help = Apex("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--track NAME"), std::string::npos);
  ProgramRun version = Apex("--version");
  EXPECT_EQ(version.code, 0);
  // Searching backwards from position 0 can match only at the very start, so this asks for a
  // prefix and leaves the version itself open.
  EXPECT_EQ(version.out.rfind("apex ", 0), 0u);
}

TEST(Cli, HeadlessSceneRunsAndExitsZero) {
  ProgramRun run = Apex("--headless --scene Sandbox --seconds 2");
  EXPECT_EQ(run.code, 0) << run.out;
  // The whole number given on the command line is reported back with two decimals.
  EXPECT_NE(run.out.find("ran scene 'Sandbox' for 2.00 simulated seconds"), std::string::npos)
      << run.out;
}

TEST(Cli, BadArgumentsGiveOneLineAndExitTwo) {
  struct Case {
    const char* args;
    const char* line;
  };
  for (Case c : {
           // The numeric cases sit just outside their limits: 0 laps where 1 is the least, -1
           // opponents where 0 is, and 100 opponents where 99 and the player already make the full
           // field of 100.
           Case{"--headless --scene NoSuchScene", "apex: unknown scene 'NoSuchScene'\n"},
           Case{"--fly", "apex: unknown argument '--fly' (see --help)\n"},
           Case{"--headless --seconds soon", "apex: argument '--seconds' expects a number, got 'soon'\n"},
           Case{"--headless --track Atlantis", "apex: unknown track 'Atlantis' (see --list)\n"},
           Case{"--headless --track Coastline --type Sprint",
                "apex: unknown race type 'Sprint' (expected "
                "Circuit|LapKnockout|TimeTrial|SpeedTrap|Checkpoints|Elimination|Drift)\n"},
           Case{"--verify-replay /nonexistent/race.apexreplay",
                "apex: /nonexistent/race.apexreplay: cannot be read (No such file or directory)\n"},
           Case{"--replay /nonexistent/race.apexreplay",
                "apex: /nonexistent/race.apexreplay: cannot be read (No such file or directory)\n"},
           Case{"--headless --track Coastline --vehicle Tank",
                "apex: unknown vehicle 'Tank' (see --list)\n"},
           Case{"--headless --track Coastline --laps 0", "apex: argument '--laps' must be at least 1\n"},
           Case{"--headless --track Coastline --opponents -1",
                "apex: argument '--opponents' must be 0 or more\n"},
           Case{"--headless --track Coastline --opponents 100",
                "apex: argument '--opponents' must be at most 99 (a field of 100 racers)\n"},
           Case{"--headless --track Coastline --difficulty Brutal",
                "apex: unknown difficulty 'Brutal' (expected Custom|Easy|Medium|Hard)\n"},
       }) {
    ProgramRun run = Apex(c.args);
    EXPECT_EQ(run.code, 2) << c.args;
    // Both streams are compared as a whole, so a single extra log line before or after the message
    // fails the case too.
    EXPECT_EQ(run.out, c.line) << c.args;
  }
}

TEST(Cli, ListNamesTracksAndVehicles) {
  ProgramRun run = Apex("--list");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.rfind("tracks:\n", 0), 0u) << run.out;
  // The newlines on both sides require the heading to stand on a line of its own, after the
  // tracks.
  EXPECT_NE(run.out.find("\nvehicles:\n"), std::string::npos) << run.out;
}

TEST(Cli, HeadlessRaceJsonIsRepeatableBySeed) {
  const std::string race = "--headless --track Coastline --vehicle Hatch --laps 1 --opponents 2 "
                           "--name Ann --json --seed ";
  // stdout only: the log lines on stderr are not part of the results.
  auto results = [&](const char* seed) {
    // The seed is the last argument, so appending it to the shared text completes the command.
    ProgramRun run = Apex(race + seed, false);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
  };
  std::string first = results("3");
  // The complete output is compared, so anything that varies between runs, such as a time of day,
  // must stay out of the JSON.
  EXPECT_EQ(results("3"), first) << "the same seed repeats the race byte for byte";
  EXPECT_NE(results("4"), first) << "another seed gives another race";
  // The field is three racers: the player and the two opponents. Each key is searched together
  // with its punctuation, so a change in the JSON's spacing also fails here.
  for (const char* key : {"\"track\": \"Coastline\"", "\"raceType\": \"Circuit\"", "\"racers\": 3",
                          "\"results\": [", "\"racer\": \"Ann\"", "\"player\": true",
                          "\"vehicle\": \"Hatch\"", "\"bestLap\": ", "\"totalTime\": ",
                          "\"finished\": true", "\"knockedOut\": false", "\"reward\": "})
    EXPECT_NE(first.find(key), std::string::npos) << key << " in\n" << first;
}

TEST(Cli, ATimeTrialRecordedHeadlessVerifiesAsIdentical) {
  const std::string file = CliDataDir::Path() + "/time_trial.apexreplay";
  // Clears the way so that the replay checked below can only come from this run.
  std::remove(file.c_str());
  ProgramRun trial =
      Apex("--headless --track Coastline --type TimeTrial --laps 1 --record " + file, false);
  EXPECT_EQ(trial.code, 0) << trial.out;
  EXPECT_NE(trial.out.find("Coastline: TimeTrial, 1 laps, 1 racers"), std::string::npos)
      << trial.out;
  EXPECT_NE(trial.out.find("\nlap times: 1 00:"), std::string::npos) << trial.out;
  ProgramRun verify = Apex("--verify-replay " + file, false);
  EXPECT_EQ(verify.code, 0);
  EXPECT_EQ(verify.out, "identical\n");
  // The same file cut short is refused in one line.
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure that keeping 3000 bytes really shortens the file; otherwise the copy would be
  // complete and would be accepted.
  ASSERT_GT(bytes.size(), 3000u);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(file + ".cut", std::ios::binary) << bytes.substr(0, 3000);
  ProgramRun cut = Apex("--verify-replay " + file + ".cut");
  EXPECT_EQ(cut.code, 2) << cut.out;
  EXPECT_NE(cut.out.find("truncated"), std::string::npos) << cut.out;
  // Both streams are captured for this run, so one newline in all means that the refusal is the
  // only thing printed.
  EXPECT_EQ(std::count(cut.out.begin(), cut.out.end(), '\n'), 1) << cut.out;
}

// apex_headless races exactly as `apex --headless` does, its recordings verify in either program,
// and it loads no window, graphics, sound or picture library.
TEST(Cli, TheHeadlessProgramRacesAsApexWithoutWindowGraphicsOrSoundLibraries) {
  const std::string race = "--headless --track Dustbowl --laps 1 --opponents 2 --json --seed 6";
  ProgramRun windowed = Apex(race, false);
  // The same argument text goes to both programs, so the headless one has to accept --headless as
  // well.
  ProgramRun headless = Apex(race, false, "", APEX_HEADLESS_BINARY);
  EXPECT_EQ(windowed.code, 0) << windowed.out;
  EXPECT_EQ(headless.code, 0) << headless.out;
  EXPECT_EQ(headless.out, windowed.out);

  const std::string file = CliDataDir::Path() + "/headless.apexreplay";
  std::remove(file.c_str());
  ProgramRun recorded = Apex(race + " --record " + file, false, "", APEX_HEADLESS_BINARY);
  EXPECT_EQ(recorded.code, 0) << recorded.out;
  // Compared with the run that did not record: writing a replay must not change the race or add
  // anything to stdout.
  EXPECT_EQ(recorded.out, windowed.out);
  // The replay was made by the headless program, so this checks it across programs and the next
  // line checks it in the one that wrote it.
  EXPECT_EQ(Apex("--verify-replay " + file, false).out, "identical\n");
  EXPECT_EQ(Apex("--verify-replay " + file, false, "", APEX_HEADLESS_BINARY).out, "identical\n");

  ProgramRun help = Apex("--help", true, "", APEX_HEADLESS_BINARY);
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.find("--screenshot"), std::string::npos) << "no window in this program";
  // An option that needs pictures has to be refused by this program, not ignored.
  ProgramRun refused = Apex("--report x.png", true, "", APEX_HEADLESS_BINARY);
  EXPECT_EQ(refused.code, 2) << refused.out;

  std::string libraries;
  // ldd lists the shared libraries the program is linked to, including those its own libraries
  // bring in. Errors are merged into the text so that a failure shows up in the messages below.
  if (FILE* pipe = popen((std::string("ldd ") + APEX_HEADLESS_BINARY + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) libraries.append(buffer.data(), n);
    pclose(pipe);
  }
  // Shows that ldd gave a real listing. On an empty one, every check for an absent library below
  // would pass.
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  // The names have no version or ending, so each matches any release of its library and also
  // longer names that begin the same way, such as libGLX for libGL.
  for (const char* library : {"libSDL2", "libGL", "libEGL", "libepoxy", "libopenal", "libcairo",
                              "libX11", "libxcb", "libwayland", "libasound", "libpulse"})
    EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in\n" << libraries;
}

TEST(Cli, ARecordingThatCannotBeWrittenIsRefusedBeforeTheRace) {
  // Under a regular file no folder can be made, whoever runs the test.
  const std::string blocker = CliDataDir::Path() + "/blocker";
  std::ofstream(blocker) << "a file, not a folder";
  // Two ways a file cannot be written: its parent is a regular file, or the path itself is a
  // folder.
  for (const std::string& file : {blocker + "/race.apexreplay", std::string("/tmp")}) {
    ProgramRun run = Apex("--headless --track Coastline --laps 1 --record " + file);
    EXPECT_EQ(run.code, 2) << file;
    // The reasons differ between the two paths, so the text is compared only up to the path and
    // the colon.
    EXPECT_EQ(run.out.rfind("apex: argument '--record': " + file + ": ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.out.find("Pos"), std::string::npos) << "no race was run:\n" << run.out;
  }
}

// Runs the program with extra environment settings before the arguments.
ProgramRun ApexWith(const std::string& env, const std::string& args) {
  // Stderr stays merged in, because the messages these tests look for may arrive on either stream.
  return Apex(args, true, env);
}

TEST(Cli, HostileArgumentsAreRefusedOnOneLine) {
  // Shell-quoted arguments; printf makes the bytes a user could pass.
  const std::string binary = APEX_BINARY;
  // Holds strings instead of pointers because one case is put together at run time from the path
  // of the program.
  struct Case {
    std::string args;
    std::string line;
  };
  // Control characters and broken bytes must come back escaped, or the message would spread over
  // lines or upset the terminal. Octal 377 is the byte 0xFF, which never occurs in UTF-8, and it
  // is printed as \xFF. The newline sits in the middle of the track name because the shell strips
  // newlines from the end of a command substitution.
  for (const Case& c : {
           // 1e30 is a well-formed number, so it has to be stopped by the range and not by the
           // parser. Likewise the seed 4294967296 is 2 to the power of 32, one more than 32 bits
           // hold, and would become 0 if it were simply cut down.
           Case{"--headless --seconds 1e30",
                "apex: argument '--seconds' must be from 0 to 3600, got '1e30'\n"},
           Case{"--headless --scene Sandbox --seconds -1",
                "apex: argument '--seconds' must be from 0 to 3600, got '-1'\n"},
           Case{"--headless --track Coastline --seed -1",
                "apex: argument '--seed' must be from 0 to 4294967295, got '-1'\n"},
           Case{"--headless --track Coastline --seed 4294967296",
                "apex: argument '--seed' must be from 0 to 4294967295, got '4294967296'\n"},
           Case{"--headless --track Coastline --laps 100", "apex: argument '--laps' must be at most 99\n"},
           Case{"--headless --track Coastline --name \"$(printf 'A\\377')\"",
                "apex: argument '--name' must be printable UTF-8 text of 1 to 32 characters, got "
                "'A\\xFF'\n"},
           Case{"--headless --track Coastline --name \"$(printf 'A\\tB')\"",
                "apex: argument '--name' must be printable UTF-8 text of 1 to 32 characters, got "
                "'A\\tB'\n"},
           Case{"--headless --track \"$(printf 'Coast\\nline')\"",
                "apex: unknown track 'Coast\\nline' (see --list)\n"},
           Case{"--headless --scene \"$(printf 'a\\rb')\"", "apex: unknown scene 'a\\rb'\n"},
           Case{"--list --content /nonexistent/apex_content",
                "apex: argument '--content' names no such folder: '/nonexistent/apex_content'\n"},
           Case{"--list --content " + binary,
                "apex: argument '--content' is not a folder: '" + binary + "'\n"},
       }) {
    ProgramRun run = Apex(c.args);
    EXPECT_EQ(run.code, 2) << c.args;
    EXPECT_EQ(run.out, c.line) << c.args;
  }
  // The same folder given through the environment is refused too, and the message names the
  // variable instead of an argument.
  ProgramRun env = ApexWith("APEX_CONTENT_PATH=/nonexistent/apex_content", "--list");
  EXPECT_EQ(env.code, 2);
  EXPECT_EQ(env.out, "apex: APEX_CONTENT_PATH names no such folder: '/nonexistent/apex_content'\n");
}

TEST(Cli, DeeplyNestedUserSceneDoesNotStopTheListing) {
  std::string dir = "/tmp/apex_cli_deep_" + std::to_string(getpid());
  std::filesystem::create_directories(dir + "/scenes");
  // The brackets are balanced, 200000 opening and 200000 closing, so the file is well-formed JSON
  // and only its depth is unusual. A reader that calls itself for each level could run out of
  // stack here.
  std::ofstream(dir + "/scenes/Deep.scene.json")
      << "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"RaceManager\", \"x\": "
      << std::string(200000, '[') << std::string(200000, ']') << "}]}]}";
  ProgramRun run = Apex("--list --content " + dir);
  // Removed before the checks, so the folder is gone whether they pass or fail.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.rfind("tracks:\n", 0), 0u) << run.out;
  // A bundled track is still listed beside the given folder, and the scene that cannot be used is
  // left out without making the command fail.
  EXPECT_NE(run.out.find("  Coastline\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Deep"), std::string::npos) << run.out;
}

// One race covers three promises: an unreachable display is no display, a save path that is
// not a file is said once and left alone, and the reward is not claimed as saved.
TEST(Cli, UnreachableDisplayAndUnusableSaveStillRaceAndSaySoOnce) {
  // The display drivers SDL tries load and unload libraries LeakSanitizer cannot trace.
  ProgramRun run = ApexWith("ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER= WAYLAND_DISPLAY= DISPLAY=:4711",
                            "--track Coastline --laps 1 --opponents 0 --save /dev/null");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("apex: no display found; running a headless race on 'Coastline' instead\n"),
            std::string::npos)
      << run.out;
  const std::string store =
      "Store: /dev/null: is not a regular file; progress is kept in memory only for this run";
  // The second search starts one character after the first hit. If there was no hit, npos + 1
  // wraps round to 0 and the search simply covers the whole text again.
  size_t first = run.out.find(store);
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(store, first + 1), std::string::npos) << "said twice:\n" << run.out;
  EXPECT_NE(run.out.find(" (not saved)\n"), std::string::npos) << run.out;
  // The device must still be one afterwards: it may not be replaced by a save file or moved aside
  // as a damaged one.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_FALSE(std::filesystem::exists("/dev/null.damaged"));
}

// A headless race without --save keeps its progress in memory, so it leaves the user's save
// file alone (not even made); a scene run opens it as the window does.
TEST(Cli, OnlyRunsThatUseTheSaveFileOpenIt) {
  struct Case {
    const char* program;
    const char* args;
    bool opened;
  };
  const Case cases[] = {
      {APEX_HEADLESS_BINARY, "--track Coastline --laps 1 --opponents 0", false},
      {APEX_BINARY, "--headless --track Coastline --laps 1 --opponents 0 --json", false},
      {APEX_HEADLESS_BINARY, "--scene Sandbox --seconds 1", true},
  };
  for (const Case& c : cases) {
    const std::string data = CliDataDir::Path() + "/own_data";
    // Each case starts without the folder, so a save file found afterwards was made by that run
    // and not by an earlier one.
    std::filesystem::remove_all(data);
    // This replaces the shared data folder for the one run, since the later assignment wins.
    ProgramRun run = Apex(c.args, true, "XDG_DATA_HOME=" + data, c.program);
    EXPECT_EQ(run.code, 0) << c.args << "\n" << run.out;
    EXPECT_EQ(std::filesystem::exists(data + "/apex/save.db"), c.opened) << c.args;
  }
}

// The seed is the greatest that 32 unsigned bits hold, 2 to the power of 32 minus 1. If it passed
// through a signed 32-bit value on its way to the JSON, it would be printed as -1.
TEST(Cli, EveryReportedSeedIsAcceptedBack) {
  ProgramRun run = Apex("--headless --track Coastline --laps 1 --opponents 0 --json "
                        "--seed 4294967295",
                        false);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("\"seed\": 4294967295"), std::string::npos) << run.out;
  // The run names no save file, so its reward must not be reported as saved.
  EXPECT_NE(run.out.find("\"rewardSaved\": false"), std::string::npos) << run.out;
}

}  // namespace
