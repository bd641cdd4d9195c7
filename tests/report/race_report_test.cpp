// Race reports of code-built recordings: racers going round a circle at steady speeds, with the
// events a race notes; the reports' numbers and the pictures painted from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "replay/replay_file.h"
#include "report/cairo_canvas.h"
#include "report/race_report.h"
#include "report/report_painter.h"
#include "report/route_progress.h"

namespace apex {
namespace {

constexpr float kRadius = 100;
constexpr float kPi = 3.14159265f;
constexpr float kTick = 0.02f;

std::vector<Vector3> CircleRoute() {
  std::vector<Vector3> loop;
  for (int i = 0; i <= 64; ++i) {
    float a = 2 * kPi * static_cast<float>(i) / 64;
    loop.push_back({kRadius * std::cos(a), 0, kRadius * std::sin(a)});
  }
  return loop;
}

struct RacerPlan {
  std::string name;
  bool player = false;
  float speed = 30;            ///< metres per second round the circle
  float startMetres = -5;      ///< grid place before the line
  int knockoutTick = -1;       ///< knocked out at this tick; -1 never
  float slowAfterMetres = -1;  ///< from here on at half speed; -1 never
  int respawnTick = -1;        ///< put 60 m back along the circle at this tick; -1 never
};

/// A recording of racers going round the circle until the player's race ends (it finishes
/// `laps` laps or is knocked out), with a lap event at every crossing of the line.
ReplayFile Record(const std::vector<RacerPlan>& plans, int laps) {
  ReplayFile file;
  file.setup.track = "Circle";
  file.raceType = "Circuit";
  file.totalLaps = laps;
  file.tickSeconds = kTick;
  const float lap = 2 * kPi * kRadius;
  std::vector<float> at, lapStart;
  std::vector<int> crossed;
  std::vector<bool> done;
  for (const RacerPlan& p : plans) {
    ReplayFile::Racer r;
    r.name = p.name;
    r.vehicleName = "Road Bike";
    r.player = p.player;
    r.controller = ReplayFile::Controller::Motorbike;
    file.AddRacer(r);
    at.push_back(p.startMetres);
    lapStart.push_back(0);
    crossed.push_back(p.startMetres >= 0 ? 1 : 0);
    done.push_back(false);
  }
  bool playerEnded = false;
  for (int tick = 0; tick < 100000 && !playerEnded; ++tick) {
    const float time = static_cast<float>(tick) * kTick;
    for (size_t i = 0; i < plans.size(); ++i) {
      const RacerPlan& p = plans[i];
      float speed = p.slowAfterMetres >= 0 && at[i] > p.slowAfterMetres ? p.speed * 0.5f : p.speed;
      if (!done[i]) at[i] += speed * kTick;
      if (tick == p.respawnTick) {
        at[i] -= 60;
        file.events.push_back({tick, static_cast<int>(i), ReplayFile::Event::Type::Respawn,
                               crossed[i] - 1, time});
      }
      float angle = at[i] / kRadius;
      ReplayFile::Frame f;
      f.position = {kRadius * std::cos(angle), 0, kRadius * std::sin(angle)};
      f.velocity = Vector3{-std::sin(angle), 0, std::cos(angle)} * (done[i] ? 0 : speed);
      file.Append(static_cast<int>(i), f);
      const int racer = static_cast<int>(i);
      if (done[i]) continue;
      // Crossings of the line: the first from the grid starts lap 1.
      int lapsNow = static_cast<int>(std::floor(at[i] / lap)) + 1;
      while (crossed[i] < lapsNow) {
        ++crossed[i];
        int completed = crossed[i] - 1;
        file.events.push_back({tick, racer, ReplayFile::Event::Type::Lap, completed,
                               completed == 0 ? 0 : time - lapStart[i]});
        lapStart[i] = time;
        if (completed == laps) {
          file.events.push_back({tick, racer, ReplayFile::Event::Type::Finish, completed, time});
          done[i] = true;
          if (p.player) playerEnded = true;
        }
      }
      if (tick == p.knockoutTick) {
        file.events.push_back(
            {tick, racer, ReplayFile::Event::Type::KnockedOut, crossed[i] - 1, time});
        done[i] = true;
        if (p.player) playerEnded = true;
      }
    }
  }
  return file;
}

TEST(RouteProgress, CountsOnAcrossTheLine) {
  RouteProgress route(CircleRoute());
  const float lap = route.length();
  EXPECT_NEAR(lap, 2 * kPi * kRadius, 1.0f);
  std::vector<Vector3> path;
  for (int i = 0; i <= 300; ++i) {
    float a = -0.2f + 2.5f * 2 * kPi * static_cast<float>(i) / 300;  // two and a half laps
    path.push_back({kRadius * std::cos(a), 0.5f, kRadius * std::sin(a)});
  }
  std::vector<float> p = route.Unwrapped(path);
  ASSERT_EQ(p.size(), path.size());
  EXPECT_NEAR(p.back() - p.front(), 2.5f * lap, 2.0f);
  for (size_t i = 1; i < p.size(); ++i) EXPECT_GT(p[i], p[i - 1]) << i;
  // No route: the path's own length.
  RouteProgress none(std::vector<Vector3>{});
  EXPECT_TRUE(none.empty());
  EXPECT_NEAR(none.Unwrapped({{0, 0, 0}, {3, 0, 4}, {3, 0, 10}}).back(), 11.0f, 1e-4f);
}

TEST(RaceReport, StandingsLapsAndChartOfANormalRace) {
  ReplayFile file = Record({{"Ace", false, 32, -4}, {"You", true, 30, -8}, {"Hawk", false, 28, -12},
                            {"Blaze", false, 31, -16, -1, 700}},
                           3);
  RaceReport r = RaceReport::Build(file, CircleRoute());
  ASSERT_EQ(r.racers.size(), 4u);
  // Ace finished first; the player second; Hawk and the slowed Blaze still running behind.
  EXPECT_EQ(r.racers[0].name, "Ace");
  EXPECT_TRUE(r.racers[0].finished);
  EXPECT_EQ(r.racers[1].name, "You");
  EXPECT_EQ(r.player, 1);
  EXPECT_EQ(r.racers[1].lapTimes.size(), 3u);
  EXPECT_NEAR(r.racers[1].lapTimes[1], 2 * kPi * kRadius / 30, 0.05f);
  EXPECT_FALSE(r.racers[2].finished);
  EXPECT_FALSE(r.racers[3].finished);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.racers[static_cast<size_t>(k)].position, k + 1);
  // Blaze (31 m/s) passes the player in lap 1, then drops behind at half speed.
  EXPECT_EQ(r.chartLaps, 3);
  const auto& blaze = r.lapPositions[3];
  EXPECT_EQ(blaze[0], 4);  // the last grid slot
  EXPECT_EQ(blaze[1], 2);
  EXPECT_EQ(r.lapPositions[1][1], 3);
  EXPECT_EQ(r.lapPositions[2][1], 4);
  EXPECT_EQ(r.lapPositions[1][3], 2);
  EXPECT_EQ(r.lapPositions[2][3], 0);  // Hawk did not end lap 3 while recorded
  // The fastest lap is Ace's.
  EXPECT_EQ(r.fastestRacer, 0);
  EXPECT_NEAR(r.fastestLapSeconds, 2 * kPi * kRadius / 32, 0.05f);
  // Traces: the player's lap 3 and the winner's, each a whole lap long.
  ASSERT_EQ(r.traces.size(), 2u);
  EXPECT_EQ(r.traces[0].racer, 1);
  EXPECT_EQ(r.traces[1].racer, 0);
  EXPECT_EQ(r.traces[0].lap, 3);
  EXPECT_NEAR(r.traces[0].points.front().distance, 0, 1.0f);
  EXPECT_NEAR(r.traces[0].points.back().distance, r.routeLength, 1.0f);
  EXPECT_NEAR(r.traces[0].points[10].speed, 30 * RaceReport::kSpeedFactor, 0.5f);
  EXPECT_TRUE(r.hasStartLine);
  EXPECT_NEAR(r.startLine.x, kRadius, 1.0f);
  EXPECT_NEAR(r.startLine.y, 0, 1.0f);
  EXPECT_EQ(r.playerLineLap, 3);
}

TEST(RaceReport, ARespawnCountsAndBreaksTheLines) {
  ReplayFile file = Record({{"You", true, 30, -4, -1, -1, 1500}, {"Ace", false, 29, -8}}, 2);
  RaceReport r = RaceReport::Build(file, CircleRoute());
  ASSERT_EQ(r.racers.size(), 2u);
  const RaceReport::Racer& you = r.racers[static_cast<size_t>(r.player)];
  EXPECT_EQ(you.respawns, 1);
  ASSERT_EQ(you.lapTimes.size(), 2u);
  // The second lap (with the respawn) is two seconds longer: 60 m again at 30 m/s.
  EXPECT_NEAR(you.lapTimes[1] - you.lapTimes[0], 2.0f, 0.05f);
  // Its trace goes back once by the respawn's 60 m.
  ASSERT_FALSE(r.traces.empty());
  int back = 0;
  const auto& points = r.traces[0].points;
  for (size_t i = 1; i < points.size(); ++i) back += points[i].distance < points[i - 1].distance - 30;
  EXPECT_EQ(back, 1);
  CairoCanvas canvas(ReportPainter::kWidth, ReportPainter::kHeight, ReportPainter::kBackground);
  ReportPainter::Paint(r, canvas);
}

TEST(RaceReport, Ordinals) {
  struct Case { int n; const char* text; };
  for (auto [n, text] : {Case{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"},
                         {12, "12th"}, {13, "13th"}, {21, "21st"}, {102, "102nd"}, {111, "111th"}})
    EXPECT_EQ(RaceReport::Ordinal(n), text);
}

/// Pixels of one colour (within a small tolerance) inside a box of the picture.
int CountColour(const CairoCanvas& c, const ReportPainter::Box& b, const Color& color) {
  int n = 0;
  unsigned char rgb[3];
  auto near = [](unsigned char v, float f) { return std::abs(static_cast<int>(v) - f * 255) <= 6; };
  for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.height); ++y)
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.width); ++x) {
      c.Pixel(x, y, rgb);
      if (near(rgb[0], color.r) && near(rgb[1], color.g) && near(rgb[2], color.b)) ++n;
    }
  return n;
}

struct PictureCase {
  const char* name;
  std::vector<RacerPlan> plans;
  int laps;
  bool lapChart, speedTrace, rivalTrace, trackMap;
};

TEST(RaceReport, PicturesOfRecordedRaces) {
  const std::vector<PictureCase> cases = {
      {"normal", {{"Ace", false, 32, -4}, {"You", true, 30, -8}, {"Hawk", false, 28, -12}}, 2,
       true, true, true, true},
      {"knocked out in lap 1", {{"Ace", false, 32, -4}, {"You", true, 30, -8, 400}}, 2,
       false, false, false, true},
      {"one lap", {{"Ace", false, 33, -4}, {"You", true, 30, -8}, {"Hawk", false, 29, -12}}, 1,
       true, true, true, true},
      {"one racer", {{"You", true, 30, -4}}, 2, false, true, false, true},
  };
  const ReportPainter::Layout layout =
      ReportPainter::LayoutFor(ReportPainter::kWidth, ReportPainter::kHeight);
  // Chart areas below each heading.
  auto body = [](ReportPainter::Box b) {
    b.y += 40;
    b.height -= 40;
    return b;
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RaceReport r = RaceReport::Build(Record(c.plans, c.laps), CircleRoute());
    EXPECT_EQ(r.HasLapChart(), c.lapChart);
    EXPECT_EQ(r.HasSpeedTrace(), c.speedTrace);
    EXPECT_EQ(r.HasTrackMap(), c.trackMap);
    EXPECT_TRUE(r.HasLapTable());
    CairoCanvas canvas(ReportPainter::kWidth, ReportPainter::kHeight, ReportPainter::kBackground);
    ReportPainter::Paint(r, canvas);
    // Kept beside the test for a look.
    std::string file = std::string(APEX_ARTIFACT_DIR) + "/report_" + c.name + ".png";
    for (char& ch : file)
      if (ch == ' ') ch = '_';
    EXPECT_TRUE(canvas.WritePng(file));
    // Not one colour: the panels differ from the background.
    EXPECT_GT(CountColour(canvas, layout.lapTable, ReportPainter::kPanel), 1000);
    // Each chart drawn holds the player's lines; each left out holds none of them.
    const int lapChart = CountColour(canvas, body(layout.lapChart), ReportPainter::kPlayer);
    const int trace = CountColour(canvas, body(layout.speedTrace), ReportPainter::kPlayer);
    const int rival = CountColour(canvas, body(layout.speedTrace), ReportPainter::kRival);
    const int road = CountColour(canvas, body(layout.trackMap), Color{0.3f, 0.32f, 0.36f, 1});
    EXPECT_TRUE(c.lapChart ? lapChart > 300 : lapChart == 0) << lapChart;
    EXPECT_TRUE(c.speedTrace ? trace > 300 : trace == 0) << trace;
    EXPECT_TRUE(c.rivalTrace ? rival > 300 : rival == 0) << rival;
    EXPECT_TRUE(c.trackMap ? road > 1000 : road == 0) << road;
    // The player's row of the lap table.
    EXPECT_GT(CountColour(canvas, body(layout.lapTable), ReportPainter::kPlayer), 20);
  }
}

TEST(RaceReport, PictureFileIsAPng) {
  RaceReport r = RaceReport::Build(Record({{"You", true, 30, -4}, {"Ace", false, 29, -8}}, 1),
                                   CircleRoute());
  CairoCanvas canvas(ReportPainter::kWidth, ReportPainter::kHeight, ReportPainter::kBackground);
  ReportPainter::Paint(r, canvas);
  const std::string path =
      (std::filesystem::temp_directory_path() / "apex_report_test.png").string();
  ASSERT_TRUE(canvas.WritePng(path));
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  EXPECT_EQ(std::string(head + 1, 3), "PNG");
  std::filesystem::remove(path);
  // A folder that does not exist: refused with the file named, nothing left behind.
  Status bad = canvas.WritePng("/nonexistent-folder/report.png");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("/nonexistent-folder/report.png"), std::string::npos);
}

}  // namespace
}  // namespace apex
