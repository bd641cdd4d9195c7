// `apex --screenshot` as a user runs it, off-screen: the PNG shows a race, not a blank frame.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Screenshot, ARaceFrameIsWrittenAndNotUniform) {
  // Kept in the build folder as an artifact of the run.
  std::string file = std::string(APEX_ARTIFACT_DIR) + "/race_screenshot.png";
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

}  // namespace
