// Saves survive the process being killed: a headless race that writes the save file every frame
// is killed at random moments, and every value it had committed before the kill reads back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "main/headless_race.h"
#include "platform/store/store.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

// Long enough that a frame's text spans more than one database page.
std::string FrameText(int frame) {
  std::string text;
  while (text.size() < 6000) text += "frame " + std::to_string(frame) + "; ";
  return text;
}

class StoreDurabilityTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    _dir = fs::temp_directory_path() / ("apex_durability_" + std::to_string(getpid()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }

  fs::path _dir;
};

// The child races and, after each frame, commits the frame number and its text, then tells the
// parent which frame it committed. The parent kills it some reports later, at a random moment.
TEST_F(StoreDurabilityTest, EveryValueCommittedBeforeAKillReadsBack) {
  std::mt19937 random(16);  // fixed: the same moments on every run
  const std::string path = (_dir / "save.db").string();
  int previousFrame = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    SCOPED_TRACE("kill " + std::to_string(attempt));
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reports[0]);
      Store::SetMain(Store::OpenFile(path));
      Store& store = Store::Main();
      int frame = store.GetInt("Frame");
      HeadlessRaceOptions o;
      o.track = "Coastline";
      o.vehicle = "Hatch";
      o.playerName = "Durable";
      o.savePath = path;
      o.laps = 3;
      o.opponents = 1;
      o.print = false;
      o.onFrame = [&](const HeadlessRaceFrame&) {
        ++frame;
        store.SetString("Text", FrameText(frame));
        store.SetInt("Frame", frame);
        if (write(reports[1], &frame, sizeof frame) != sizeof frame) _exit(20);
      };
      HeadlessRace::Race(o);
      _exit(0);  // the race ended before the kill: nothing to check beyond what was committed
    }
    close(reports[1]);
    int wanted = std::uniform_int_distribution<int>(1, 90)(random);
    int committed = previousFrame, got = 0;
    for (int n = 0; n < wanted && read(reports[0], &got, sizeof got) == sizeof got; ++n)
      committed = got;
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(reports[0]);
    ASSERT_GT(committed, previousFrame) << "the child committed nothing before the kill";

    LogCapture capture;
    std::unique_ptr<Store> store = Store::OpenFile(path);
    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().text;
    int frame = store->GetInt("Frame");
    EXPECT_GE(frame, committed);
    // The text is written just before the frame number: it is that frame's or the next one's.
    std::string text = store->GetString("Text");
    EXPECT_TRUE(text == FrameText(frame) || text == FrameText(frame + 1)) << text.substr(0, 40);
    EXPECT_EQ(store->GetString("PlayerName"), "Durable");
    EXPECT_EQ(store->GetString("PlayerVehicle"), "Hatch");
    previousFrame = frame;
  }
}

}  // namespace
}  // namespace apex
