// `apex --screenshot` as a user runs it, off-screen: the PNG shows a race, not a blank frame.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>

#include "platform/store/store.h"

namespace {

TEST(Screenshot, ARaceFrameIsWrittenAndNotUniform) {
  // Kept in the build folder as an artifact of the run.
  // The GL and GLES runs of this test may run side by side: each writes a file of its own.
  const char* gles = std::getenv("APEX_GLES");
  std::string file = std::string(APEX_ARTIFACT_DIR) +
                     (gles && *gles ? "/race_screenshot_gles.png" : "/race_screenshot.png");
  std::remove(file.c_str());
  std::string command = std::string("SDL_VIDEODRIVER=offscreen APEX_SAVE_PATH= XDG_DATA_HOME=") +
                        APEX_ARTIFACT_DIR + " " + APEX_BINARY + " --screenshot " + file +
                        " --track Coastline --seconds 8 > /dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << command;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr) << file;
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // Sky above, road below: the top and bottom rows differ, and many colours appear.
  long distinct = 0;
  unsigned char first[3] = {pixels[0], pixels[1], pixels[2]};
  for (long i = 0; i < static_cast<long>(w) * h; i += 97)
    if (pixels[i * 3] != first[0] || pixels[i * 3 + 1] != first[1] || pixels[i * 3 + 2] != first[2])
      ++distinct;
  EXPECT_GT(distinct, w * h / 97 / 4) << "most of the frame has the colour of the first pixel";
  long top = 0, bottom = 0;
  for (int x = 0; x < w; ++x) {
    top += pixels[(10 * w + x) * 3 + 2];
    bottom += pixels[((h - 10) * w + x) * 3 + 2];
  }
  EXPECT_GT(top, bottom) << "a blue sky over a grey road";
  stbi_image_free(pixels);
}

// The window's race options are the headless race's: given on the command line of a screenshot,
// each reaches the save file's race preferences before the track loads, as a headless race
// writes them.
TEST(Screenshot, EveryRaceOptionReachesTheStore) {
  // Files of this process's own: the GL and GLES runs of this test may run side by side.
  std::string run = std::to_string(getpid());
  std::string save = std::string(APEX_ARTIFACT_DIR) + "/options_save_" + run + ".db";
  std::string file = std::string(APEX_ARTIFACT_DIR) + "/options_screenshot_" + run + ".png";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
  std::string command = std::string("SDL_VIDEODRIVER=offscreen ") + APEX_BINARY +
                        " --screenshot " + file + " --save " + save +
                        " --track Ridge --vehicle Hatch --type Elimination --laps 2 --opponents 5"
                        " --difficulty Hard --name Ann --seed 9 --seconds 0.5 > /dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << command;
  std::unique_ptr<apex::Store> store = apex::Store::OpenFile(save);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetString("PlayerVehicle"), "Hatch");
  EXPECT_EQ(store->GetString("RaceType"), "Elimination");
  EXPECT_EQ(store->GetInt("Laps"), 2);
  EXPECT_EQ(store->GetInt("Opponents"), 5);
  EXPECT_EQ(store->GetString("AiDifficulty"), "Hard");
  EXPECT_EQ(store->GetString("PlayerName"), "Ann");

  // A bad option is refused as a headless race refuses it.
  status = std::system((std::string(APEX_BINARY) + " --screenshot " + file +
                        " --vehicle Tank > /dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  store.reset();
  for (const std::string& f : {save, save + "-wal", save + "-shm", file}) std::remove(f.c_str());
}

}  // namespace
