// A race frame of every bundled vehicle from the chase camera, drawn off screen and kept in the
// build folder (race_<vehicle>.png, race_<vehicle>_gles.png on the GLES context): the player's
// vehicle, found by drawing the frame again without it, covers a plausible share of the frame
// near its middle, as a chase view shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "main/headless_race.h"
#include "platform/app/window.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/texture2d.h"
#include "support/bundled_content.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

constexpr int kWidth = 640, kHeight = 360;

class RacePictureTest : public testing::BundledContentTest {};

/// Where the vehicle is in the frame: the pixels that change when it is left out.
struct Coverage {
  double share = 0;
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
};

Coverage Compare(const Texture2D& with, const Texture2D& without) {
  Coverage c;
  long changed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Color a = with.GetPixel(x, y), b = without.GetPixel(x, y);
      float d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      if (d < 0.06f) continue;
      ++changed;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
      c.top = std::min(c.top, y);
      c.bottom = std::max(c.bottom, y);
    }
  c.share = static_cast<double>(changed) / (kWidth * kHeight);
  return c;
}

TEST_F(RacePictureTest, EachVehicleCoversAPlausibleShareOfItsChaseView) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Window window;
  WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  Status open = window.Open("Apex race picture test", kWidth, kHeight, options);
  ASSERT_TRUE(open.ok()) << open.error();
  Renderer renderer;
  Status init = renderer.Init();
  ASSERT_TRUE(init.ok()) << init.error();
  const std::string flavour = renderer.gles() ? "_gles" : "";
  std::filesystem::create_directories(APEX_ARTIFACT_DIR);
  const std::string scratch =
      ::testing::TempDir() + "apex_race_picture_" + std::to_string(getpid()) + ".png";

  struct Case {
    const char* vehicle;
    double least, most;  ///< share of the frame
  };
  for (Case c : {Case{"Coupe", 0.04, 0.3}, Case{"Hatch", 0.04, 0.3}, Case{"RoadBike", 0.01, 0.2},
                 Case{"DirtBike", 0.01, 0.2}}) {
    SCOPED_TRACE(c.vehicle);
    Runtime::Get().Reset();
    auto draw = std::make_unique<RenderSystem>(window, renderer);
    Runtime::Get().RemoveFrameListener(draw.get());
    const std::string file =
        std::string(APEX_ARTIFACT_DIR) + "/race_" + c.vehicle + flavour + ".png";
    std::shared_ptr<Texture2D> with, without;
    std::string problem;
    auto capture = [&](const std::string& path) -> std::shared_ptr<Texture2D> {
      draw->RequestScreenshot(path);
      draw->EndFrame();
      if (!draw->screenshotStatus()) {
        problem = draw->screenshotStatus().error();
        return nullptr;
      }
      auto loaded = Texture2D::LoadPng(path);
      if (!loaded) problem = loaded.error();
      return loaded ? loaded.value() : nullptr;
    };
    HeadlessRaceOptions o;
    o.track = "Coastline";
    o.vehicle = c.vehicle;
    o.laps = 1;
    o.opponents = 3;
    o.seed = 2;
    o.print = false;
    o.presentation = true;
    o.stopAfterRaceSeconds = 4;
    o.onFrame = [&](const HeadlessRaceFrame& frame) {
      if (with || frame.raceSeconds < 3) return;
      // Drawn twice from the same camera: as the race shows it, then without the player.
      SceneObject* player = SceneObject::FindWithTag("Player");
      if (!player) return;
      with = capture(file);
      std::vector<MeshRenderer*> hidden;
      for (MeshRenderer* r : player->GetComponentsInChildren<MeshRenderer>())
        if (r->enabled()) {
          r->SetEnabled(false);
          hidden.push_back(r);
        }
      without = capture(scratch);
      for (MeshRenderer* r : hidden) r->SetEnabled(true);
    };
    HeadlessRaceReport report = HeadlessRace::Race(o);
    draw.reset();
    ASSERT_TRUE(with && without) << problem;
    Coverage cover = Compare(*with, *without);
    EXPECT_GT(cover.share, c.least) << "the vehicle stands out in its own chase view";
    EXPECT_LT(cover.share, c.most) << "and leaves the road and scenery room";
    // The chase camera holds it near the middle, in the lower part of the frame.
    int middle = (cover.left + cover.right) / 2;
    EXPECT_GT(middle, kWidth / 4);
    EXPECT_LT(middle, kWidth * 3 / 4);
    EXPECT_GT(cover.bottom, kHeight / 2);
    EXPECT_EQ(report.exitCode, HeadlessRace::kExitOk);
  }
  std::remove(scratch.c_str());
  renderer.Shutdown();
}

}  // namespace
}  // namespace apex
