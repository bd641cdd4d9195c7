// `apex` in a window with race options on its command line, off-screen: every option reaches the
// save file's race preferences and the race scene reads them back, as a headless race has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/store/store.h"

namespace {

/// Runs the game in an off-screen window with `args`, reads its log until `until` appears (or
/// the log ends, or a minute passes), then closes the window as a desktop does (SIGTERM). Returns
/// the exit status and leaves the log in `log`.
int RunWindowUntil(const std::string& args, const std::string& until, std::string& log) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    std::string command = std::string("exec ") + APEX_BINARY + " " + args;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  while (log.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd reader{pipeEnds[0], POLLIN, 0};
    if (poll(&reader, 1, 200) <= 0) continue;
    ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    log.append(buffer, static_cast<size_t>(got));
  }
  kill(child, SIGTERM);
  // Drain the rest of the log so the game never blocks on a full pipe while it closes.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    log.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(WindowOptions, EveryRaceOptionReachesTheStoreAndTheRace) {
  // A save file of this process's own: the GL and GLES runs of this test may run side by side.
  std::string save = std::string(APEX_ARTIFACT_DIR) + "/window_options_save_" +
                     std::to_string(getpid()) + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
  // The graphics quality chosen in the menu's settings holds for a race started from here too.
  apex::Store::OpenFile(save)->SetInt("GraphicLevel", 0);
  std::string log;
  int status = RunWindowUntil("--save " + save +
                                  " --track Ridge --vehicle Hatch --type Elimination --laps 2"
                                  " --opponents 5 --difficulty Hard --name Ann --seed 9",
                              "Loading Race Type", log);
  ASSERT_TRUE(WIFEXITED(status)) << log;
  ASSERT_EQ(WEXITSTATUS(status), 0) << log;
  // The race scene read them back from the store.
  for (const char* line : {"Loading Player Vehicle : Hatch", "Loading Player Name : Ann",
                           "Loading Laps : 2", "Loading Racers : 6", "Loading AI Difficulty : Hard",
                           "Loading Race Type : Elimination", "Graphics quality : Low"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  std::unique_ptr<apex::Store> store = apex::Store::OpenFile(save);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetString("PlayerVehicle"), "Hatch");
  EXPECT_EQ(store->GetString("RaceType"), "Elimination");
  EXPECT_EQ(store->GetInt("Laps"), 2);
  EXPECT_EQ(store->GetInt("Opponents"), 5);
  EXPECT_EQ(store->GetString("AiDifficulty"), "Hard");
  EXPECT_EQ(store->GetString("PlayerName"), "Ann");
  store.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
}

TEST(WindowOptions, ABadRaceOptionIsRefusedBeforeTheWindowOpens) {
  for (const char* args : {"--track Ridge --vehicle Tank", "--laps none", "--difficulty Silly"}) {
    std::string log;
    int status = RunWindowUntil(args, "\n(never)", log);
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args << "\n" << log;
  }
}

}  // namespace
