// Sweep rows as CSV and the figures of the sweep's summary picture.
#include <gtest/gtest.h>

#include "report/cairo_canvas.h"
#include "report/report_painter.h"
#include "report/sweep_summary.h"
#include "report/sweep_table.h"

namespace apex {
namespace {

using Row = SweepTable::Row;

Row MakeRow(const char* track, const char* vehicle, const char* difficulty, bool player,
            float total, int laps = 2) {
  Row r;
  r.track = track;
  r.type = "Circuit";
  r.playerVehicle = vehicle;
  r.difficulty = difficulty;
  r.seed = 3;
  r.racer = player ? "You" : "Ace";
  r.vehicle = player ? vehicle : "Road Bike";
  r.player = player;
  r.position = player ? 1 : 2;
  r.laps = laps;
  r.bestLap = total > 0 ? total / static_cast<float>(laps) - 1 : 0;
  r.total = total;
  r.finished = total > 0;
  return r;
}

TEST(SweepTable, LinesReadBackAsWritten) {
  Row odd = MakeRow("Coastline", "RoadBike", "Hard", true, 101.256f);
  odd.racer = "Ann \"Ace\", Jr";  // a name that needs quotes
  odd.respawns = 2;
  odd.unpaved = 30.004f;
  Row out = MakeRow("Ridge", "Coupe", "Easy", false, 0, 0);
  // Times are written with two decimals, so 49.628 becomes 49.63. Quotes inside the name are
  // doubled and the whole name is quoted, as its comma would otherwise split the field.
  EXPECT_EQ(SweepTable::Line(odd),
            "Coastline,Circuit,RoadBike,Hard,3,\"Ann \"\"Ace\"\", Jr\",RoadBike,1,1,2,49.63,101.26,2,1,30.00");
  // Without a finish both time fields stay empty instead of showing 0, and so does the unpaved
  // field that was never set.
  EXPECT_EQ(SweepTable::Line(out), "Ridge,Circuit,Coupe,Easy,3,Ace,Road Bike,0,2,0,,,0,0,");
  std::string text = SweepTable::Header() + "\n" + SweepTable::Line(odd) + "\n" +
                     SweepTable::Line(out) + "\n";
  auto rows = SweepTable::Parse(text);
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].racer, odd.racer);
  // The text holds the rounded figure, so the value read back is compared with 101.26 and not with
  // the 101.256 put in.
  EXPECT_NEAR((*rows)[0].total, 101.26f, 1e-4f);
  EXPECT_EQ((*rows)[0].respawns, 2);
  EXPECT_NEAR((*rows)[0].unpaved, 30.0f, 1e-4f);
  EXPECT_FALSE((*rows)[1].finished);
  // No laps were driven here, so the mean must come out as 0 and not as a division by zero.
  EXPECT_EQ((*rows)[1].meanLap(), 0);
  // A line cut short names its line.
  auto bad = SweepTable::Parse(SweepTable::Header() + "\nRidge,Circuit\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "line 2: expected 15 fields, got 2");
  // This row has all 15 fields, so it gets past the count check and fails on the x in the seed's
  // place.
  auto notNumber = SweepTable::Parse(SweepTable::Header() + "\n" + "a,b,c,d,x,f,g,0,1,1,,,0,1,\n");
  ASSERT_FALSE(notNumber);
  EXPECT_EQ(notNumber.error(), "line 2: seed: not a number");
}

TEST(SweepSummary, BarsPerVehicleAndDifficultyWithTheirSpread) {
  std::vector<Row> rows = {
      MakeRow("Coastline", "RoadBike", "Easy", true, 100), MakeRow("Coastline", "RoadBike", "Easy", false, 130),
      MakeRow("Coastline", "RoadBike", "Hard", true, 110), MakeRow("Coastline", "RoadBike", "Hard", false, 112),
      MakeRow("Coastline", "Coupe", "Easy", true, 90),     MakeRow("Coastline", "Coupe", "Hard", false, 0),
      MakeRow("Ridge", "RoadBike", "Hard", true, 0),       MakeRow("Ridge", "RoadBike", "Easy", false, 150)};
  // Only the player's rows count here, and bars keep the order in which their track and vehicle
  // first appear. Ridge keeps its bar with a count of 0, although an opponent finished there.
  auto vehicles = SweepSummary::VehicleBars(rows);
  ASSERT_EQ(vehicles.size(), 3u);
  EXPECT_EQ(vehicles[0].group, "Coastline");
  EXPECT_EQ(vehicles[0].label, "RoadBike");
  EXPECT_EQ(vehicles[0].spread.count, 2);
  EXPECT_FLOAT_EQ(vehicles[0].spread.mean, 52.5f);  // laps of 50 and 55 s
  EXPECT_FLOAT_EQ(vehicles[0].spread.least, 50);
  EXPECT_FLOAT_EQ(vehicles[0].spread.most, 55);
  EXPECT_EQ(vehicles[1].label, "Coupe");
  EXPECT_EQ(vehicles[2].group, "Ridge");
  EXPECT_EQ(vehicles[2].spread.count, 0);  // the player never finished there
  // Here only the opponents' rows count: Easy on Coastline is 130 / 2 = 65, untouched by the
  // player's laps of 50 and 45.
  auto levels = SweepSummary::DifficultyBars(rows);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].label, "Easy");
  EXPECT_FLOAT_EQ(levels[0].spread.mean, 65);
  EXPECT_EQ(levels[1].label, "Hard");
  EXPECT_EQ(levels[1].spread.count, 1);  // the one that did not finish is left out
  EXPECT_EQ(levels[2].group, "Ridge");
  // The picture shows the bars: the first vehicle's colour in the upper chart.
  CairoCanvas canvas(SweepSummary::kWidth, SweepSummary::kHeight, ReportPainter::kBackground);
  SweepSummary::Paint(rows, 4, canvas);
  int blue = 0;
  unsigned char rgb[3];
  // Every second pixel both ways is sampled, so 500 hits stand for about 2000 pixels of the bar
  // colour.
  for (int y = 100; y < 450; y += 2)
    for (int x = 0; x < SweepSummary::kWidth; x += 2) {
      canvas.Pixel(x, y, rgb);
      if (std::abs(rgb[0] - 77) < 6 && std::abs(rgb[1] - 191) < 6 && rgb[2] > 248) ++blue;
    }
  EXPECT_GT(blue, 500);
}

}  // namespace
}  // namespace apex
