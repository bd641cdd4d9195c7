// A seeded race gives the same result headless, where what only shows or sounds is left out, and
// with everything a window runs (HUD read-outs, particles, skid marks, wheel models, sound
// placement) and its frames drawn off screen: the same standings, lap times, respawns and stored
// values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "main/headless_race.h"
#include "platform/app/window.h"
#include "platform/core/presentation.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

// Sanitizer builds: the GL driver's JIT keeps allocations no library owns.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace apex {
namespace {

/// Every key, kind and value of a save file, one line each.
std::string StoredValues(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + path;
  }
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, kind, value FROM entries ORDER BY key", -1, &rows, nullptr);
  while (rows && sqlite3_step(rows) == SQLITE_ROW) {
    for (int column = 0; column < 3; ++column) {
      const unsigned char* text = sqlite3_column_text(rows, column);
      out += text ? reinterpret_cast<const char*>(text) : "null";
      out += column < 2 ? " " : "\n";
    }
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return out;
}

std::string Describe(const HeadlessRaceReport& report) {
  std::string out = "exit " + std::to_string(report.exitCode) + "\n";
  char line[160];
  for (const HeadlessRacerReport& r : report.racers) {
    std::snprintf(line, sizeof line, "%d %s %s finished %d out %d laps %d respawns %d best %.9g total %.9g:",
                  r.position, r.racer.c_str(), r.vehicle.c_str(), r.finished, r.knockedOut,
                  r.laps, r.respawns, static_cast<double>(r.bestLapSeconds),
                  static_cast<double>(r.totalSeconds));
    out += line;
    for (float lap : r.lapTimes) {
      std::snprintf(line, sizeof line, " %.9g", static_cast<double>(lap));
      out += line;
    }
    out += "\n";
  }
  return out;
}

class RacePresentationTest : public testing::BundledContentTest {
 protected:
  /// A seeded 1-lap race of three run until every racer is done, paying into `savePath`.
  HeadlessRaceReport Race(const std::string& track, const std::string& vehicle,
                          const std::string& savePath, bool presentation,
                          const std::function<void(const HeadlessRaceFrame&)>& onFrame = {}) {
    Runtime::Get().Reset();
    std::remove(savePath.c_str());
    HeadlessRaceOptions o;
    o.track = track;
    o.vehicle = vehicle;
    o.laps = 1;
    o.opponents = 2;
    o.seed = 5;
    o.untilAllFinished = true;
    o.print = false;
    o.savePath = savePath;
    o.presentation = presentation;
    o.onFrame = onFrame;
    HeadlessRaceReport report = HeadlessRace::Race(o);
    Store::SetMain(Store::OpenMemory());  // lets go of the file before it is read
    return report;
  }
};

// A car and a motorbike (whose chassis leans and handlebars turn only for the eye).
TEST_F(RacePresentationTest, HeadlessAndDrawnRacesEndTheSameWay) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Window window;
  WindowOptions options;
  options.hidden = true;
  options.vsync = false;
  Status open = window.Open("Apex presentation test", 320, 180, options);
  ASSERT_TRUE(open.ok()) << open.error();
  Renderer renderer;
  Status init = renderer.Init();
  ASSERT_TRUE(init.ok()) << init.error();
  // Named per process: the test runs on two GL contexts at once.
  const std::string prefix = ::testing::TempDir() + "apex_presentation_" + std::to_string(getpid());
  const std::string headlessSave = prefix + "_headless.db";
  const std::string drawnSave = prefix + "_drawn.db";

  struct Case {
    const char* track;
    const char* vehicle;
  };
  for (Case c : {Case{"Coastline", "Coupe"}, Case{"Dustbowl", "DirtBike"}}) {
    SCOPED_TRACE(std::string(c.vehicle) + " on " + c.track);
    HeadlessRaceReport headless = Race(c.track, c.vehicle, headlessSave, false);
    ASSERT_EQ(headless.exitCode, HeadlessRace::kExitOk) << Describe(headless);
    EXPECT_TRUE(Presentation::enabled) << "the headless run puts presentation back";

    // Drawn now and then along the race: the drawing only reads the scene, and drawing every
    // frame with the software GL driver of a test machine would take minutes.
    auto draw = std::make_unique<RenderSystem>(window, renderer);
    Runtime::Get().RemoveFrameListener(draw.get());
    int frames = 0, drawn = 0;
    HeadlessRaceReport shown = Race(c.track, c.vehicle, drawnSave, true,
                                    [&](const HeadlessRaceFrame&) {
                                      if (++frames % 150 == 0) {
                                        draw->EndFrame();
                                        ++drawn;
                                      }
                                    });
    draw.reset();
    EXPECT_GE(drawn, 10);

    EXPECT_EQ(Describe(shown), Describe(headless));
    std::string stored = StoredValues(headlessSave);
    EXPECT_NE(stored.find("Currency"), std::string::npos) << stored;
    EXPECT_EQ(StoredValues(drawnSave), stored);
  }
  renderer.Shutdown();
  // The stores keep their write-ahead log and shared-memory files beside the database.
  for (const std::string& save : {headlessSave, drawnSave})
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
}

}  // namespace
}  // namespace apex
