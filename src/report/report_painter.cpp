// The report's four charts and its title, laid out in a fixed grid scaled to the canvas.
#include "report/report_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/mathf.h"
#include "race/race_manager.h"

namespace apex {
namespace {

using Align = ReportCanvas::Align;
using Box = ReportPainter::Box;

// Colour parts are red, green, blue and alpha from 0 to 1. These are the neutral tones and the
// table's marks; the colours of racers come from RacerColor and those of speeds from SpeedColor.
constexpr Color kText{0.92f, 0.93f, 0.95f, 1};
constexpr Color kDim{0.55f, 0.58f, 0.64f, 1};
constexpr Color kGrid{0.22f, 0.24f, 0.28f, 1};
constexpr Color kRoad{0.3f, 0.32f, 0.36f, 1};
constexpr Color kBest{0.16f, 0.45f, 0.25f, 1};
constexpr Color kFastest{0.5f, 0.27f, 0.68f, 1};
constexpr Color kRowShade{0.15f, 0.16f, 0.2f, 1};
/// Metres between two recorded points of a racer beyond which it was put back on the route.
constexpr float kRespawnJump = 25;

// Twelve colours for the racers other than the player, handed out by RacerColor, which starts
// again from the first when there are more racers.
constexpr Color kPalette[] = {
    {0.3f, 0.75f, 1, 1},    {1, 0.42f, 0.32f, 1},   {0.45f, 0.85f, 0.4f, 1},
    {0.9f, 0.45f, 0.9f, 1}, {0.45f, 0.55f, 1, 1},   {1, 0.65f, 0.35f, 1},
    {0.3f, 0.85f, 0.75f, 1}, {0.8f, 0.8f, 0.85f, 1}, {1, 0.55f, 0.7f, 1},
    {0.65f, 0.5f, 1, 1},    {0.7f, 0.9f, 0.3f, 1},  {0.6f, 0.4f, 0.3f, 1}};

// The report uses 0 for a time that does not exist, such as the best lap of a racer without laps,
// so 0 becomes dashes and not a time of zero.
std::string Time(float seconds) { return seconds > 0 ? RaceManager::FormatTime(seconds) : "--:--:--"; }

/// `text` cut to fit `width` at `size`, ending in "..." when cut (plain dots: every font the UI
/// loads has them).
std::string Fit(ReportCanvas& c, const std::string& text, float size, float width, bool bold) {
  // The dots are only added to text that is too wide, so text that fits exactly is returned whole.
  if (c.TextWidth(text, size, bold) <= width) return text;
  std::string cut = text;
  while (!cut.empty() && c.TextWidth(cut + "...", size, bold) > width) {
    // Remove a whole UTF-8 character.
    do cut.pop_back();
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
    if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) cut.pop_back();
  }
  // When not even one character fits beside the dots, `cut` has run empty and the dots are
  // returned alone, even if they are wider than `width`.
  return cut + "...";
}

/// A panel's background and heading; returns the area below the heading.
Box Panel(ReportCanvas& c, const Box& b, const std::string& heading, float scale) {
  c.FillRect(b.x, b.y, b.width, b.height, ReportPainter::kPanel);
  c.Text(heading, b.x + 14 * scale, b.y + 10 * scale, 22 * scale, Align::Left, kText, true);
  // Only the heading's 40 units are taken off the top. The sides stay those of the box, so each
  // chart sets its own margins.
  return {b.x, b.y + 40 * scale, b.width, b.height - 40 * scale};
}

void Message(ReportCanvas& c, const Box& b, const std::string& text, float scale) {
  c.Text(text, b.x + b.width * 0.5f, b.y + b.height * 0.5f - 12 * scale, 20 * scale,
         Align::Center, kDim);
}

/// A round step for an axis: 1, 2 or 5 times a power of ten, giving about `ticks` steps.
float NiceStep(float range, int ticks) {
  // Keeps a zero or negative range away from the logarithm below.
  if (range <= 0) return 1;
  float raw = range / static_cast<float>(ticks);
  // Splits the raw step into a power of ten and a factor `f` from 1 up to 10, then rounds the
  // factor. A range of 320 in 5 ticks gives raw 64, power 10 and f 6.4, so the step is 50; the
  // number of steps is therefore near `ticks` but not always equal to it.
  float power = std::pow(10.0f, std::floor(std::log10(raw)));
  float f = raw / power;
  float nice = f < 1.5f ? 1 : (f < 3.5f ? 2 : (f < 7.5f ? 5 : 10));
  return nice * power;
}

void LapChart(const RaceReport& r, ReportCanvas& c, const Box& box, float s) {
  Box area = Panel(c, box, "Lap chart: position at the end of each lap", s);
  // Two racers are the least the chart can take: yAt divides by n - 1, which would be zero for
  // one.
  if (r.racers.size() < 2) return Message(c, area, "A single racer: no positions to chart", s);
  if (!r.HasLapChart()) return Message(c, area, "No lap was completed", s);
  const int n = static_cast<int>(r.racers.size());
  // The right margin of 150 is kept for the racers' names, which are written after the ends of
  // their lines.
  const float left = area.x + 50 * s, right = area.x + area.width - 150 * s;
  const float top = area.y + 14 * s, bottom = area.y + area.height - 40 * s;
  auto xAt = [&](int lap) {
    return left + (right - left) * static_cast<float>(lap) / static_cast<float>(r.chartLaps);
  };
  auto yAt = [&](int position) {
    return top + (bottom - top) * static_cast<float>(position - 1) / static_cast<float>(n - 1);
  };
  // Position labels every position for small fields, every few for large ones.
  const int every = std::max(1, n / 12);
  const float label = std::min(16.0f, (bottom - top) / static_cast<float>(n) * 0.9f) * s;
  // Position 1 is at the top and n at the bottom. With 30 racers `every` is 2, so 1, 3, 5 and so
  // on to 29 are marked; the last position is always added, here 30.
  for (int p = 1; p <= n; ++p) {
    if ((p - 1) % every != 0 && p != n) continue;
    c.Line({{left, yAt(p)}, {right, yAt(p)}}, kGrid, 1);
    c.Text(std::to_string(p), left - 12 * s, yAt(p) - label * 0.5f, std::max(label, 10 * s),
           Align::Right, kDim);
  }
  // Every lap gets a grid line but only some get a number. With 50 laps `lapEvery` is 4: the
  // start, 4, 8 and so on to 48 are labelled, and the final lap 50 as well.
  const int lapEvery = std::max(1, r.chartLaps / 12);
  for (int lap = 0; lap <= r.chartLaps; ++lap) {
    c.Line({{xAt(lap), top}, {xAt(lap), bottom}}, kGrid, 1);
    if (lap % lapEvery == 0 || lap == r.chartLaps)
      c.Text(lap == 0 ? "Start" : std::to_string(lap), xAt(lap), bottom + 10 * s, 15 * s,
             Align::Center, kDim);
  }
  // The player's line last, on top.
  std::vector<int> order;
  for (int k = 0; k < n; ++k)
    if (k != r.player) order.push_back(k);
  if (r.player >= 0) order.push_back(r.player);
  std::vector<Vector2> run;
  for (int k : order) {
    // Needs chartLaps + 1 entries for each racer, since entry 0 is the start and the loop below
    // runs up to chartLaps inclusive.
    const std::vector<int>& pos = r.lapPositions[static_cast<size_t>(k)];
    const Color color = ReportPainter::RacerColor(r, k);
    const float width = (k == r.player ? 4.5f : 2.5f) * s;
    run.clear();
    int lastLap = -1;
    for (int lap = 0; lap <= r.chartLaps; ++lap) {
      // A position of 0 means the racer has none there, so the line is broken instead of being
      // drawn to a false place. `run` may hold no point or just one when it is handed over, here
      // and after the loop, so a canvas has to accept such lines.
      if (pos[static_cast<size_t>(lap)] <= 0) {
        c.Line(run, color, width);
        run.clear();
        continue;
      }
      Vector2 p{xAt(lap), yAt(pos[static_cast<size_t>(lap)])};
      run.push_back(p);
      c.FillRect(p.x - 3.5f * s, p.y - 3.5f * s, 7 * s, 7 * s, color);
      lastLap = lap;
    }
    c.Line(run, color, width);
    // The name goes beside the last position the racer held, not at the chart's edge. For
    // positions 3, 2, 0, 0 the line runs from the start to lap 1 and the name stands there. A
    // racer with no position at all gets no name.
    if (lastLap >= 0) {
      const float y = yAt(pos[static_cast<size_t>(lastLap)]);
      std::string name = Fit(c, r.racers[static_cast<size_t>(k)].name, 14 * s, 135 * s, false);
      c.Text(name, xAt(lastLap) + 10 * s, y - 8 * s, 14 * s, Align::Left, color, k == r.player);
    }
  }
}

void SpeedTrace(const RaceReport& r, ReportCanvas& c, const Box& box, float s) {
  Box area = Panel(c, box, "Speed on the last lap by distance round the track", s);
  if (!r.HasSpeedTrace()) return Message(c, area, "No lap was completed: no speed to trace", s);
  // One top speed is taken over all traces so that they share a scale. It counts as at least 10,
  // which keeps the division in yAt valid, and is then rounded up to a whole step: 320 km/h gives
  // a step of 50 and an axis up to 350.
  float top = 0;
  for (const RaceReport::Trace& t : r.traces)
    for (const RaceReport::TracePoint& p : t.points) top = std::max(top, p.speed);
  const float speedStep = NiceStep(std::max(top, 10.0f), 5);
  top = std::ceil(std::max(top, 10.0f) / speedStep) * speedStep;
  // At least one metre, because xAt divides by it.
  const float length = std::max(r.routeLength, 1.0f);
  const float left = area.x + 60 * s, right = area.x + area.width - 20 * s;
  const float plotTop = area.y + 44 * s, bottom = area.y + area.height - 44 * s;
  // Distances past the route's length are held at the right edge, so a point slightly beyond it
  // does not leave the plot.
  auto xAt = [&](float d) { return left + (right - left) * Mathf::Clamp01(d / length); };
  auto yAt = [&](float v) { return bottom - (bottom - plotTop) * Mathf::Clamp01(v / top); };
  // The small margin lets the line at `top` be drawn even when repeated adding of the step ends a
  // little above it.
  for (float v = 0; v <= top + 0.01f; v += speedStep) {
    c.Line({{left, yAt(v)}, {right, yAt(v)}}, kGrid, 1);
    c.Text(std::to_string(static_cast<int>(std::lround(v))), left - 8 * s, yAt(v) - 7 * s, 14 * s,
           Align::Right, kDim);
  }
  // A 4200 m route gives a raw step of 700 and so one of 500 m, labelled 0.0 km, 0.5 km and so on
  // to 4.0 km. The axis still ends at the full length, which need not fall on a grid line. From
  // 1000 m on the step is at least 200 m, so one decimal is enough to tell the labels apart.
  const float distanceStep = NiceStep(length, 6);
  for (float d = 0; d <= length + 0.01f; d += distanceStep) {
    c.Line({{xAt(d), plotTop}, {xAt(d), bottom}}, kGrid, 1);
    char text[24];
    if (distanceStep >= 1000)
      std::snprintf(text, sizeof text, "%.0f km", static_cast<double>(d / 1000));
    else if (length >= 1000)
      std::snprintf(text, sizeof text, "%.1f km", static_cast<double>(d / 1000));
    else
      std::snprintf(text, sizeof text, "%.0f m", static_cast<double>(d));
    c.Text(text, xAt(d), bottom + 8 * s, 14 * s, Align::Center, kDim);
  }
  c.Text(RaceReport::kSpeedUnit, left - 8 * s, plotTop - 24 * s, 14 * s, Align::Right, kDim);
  std::vector<Vector2> points;
  float legendX = left;
  // The rival first, so the player's line lies on top.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < r.traces.size(); ++i) {
      const RaceReport::Trace& t = r.traces[i];
      const bool player = t.racer == r.player;
      if (player != (pass == 1)) continue;
      const Color color = player ? ReportPainter::kPlayer : ReportPainter::kRival;
      // A respawn puts the racer back along the route: the line breaks there instead of
      // running back across the chart.
      points.clear();
      // Starts below any distance on the route, so the first point can never count as a jump back.
      float last = -1;
      for (const RaceReport::TracePoint& p : t.points) {
        // Only a fall of more than kRespawnJump breaks the line. After a point at 900 m, one at
        // 880 m is still joined to it, while one at 870 m starts a new line.
        if (p.distance < last - kRespawnJump) {
          c.Line(points, color, (player ? 3.0f : 2.0f) * s);
          points.clear();
        }
        points.push_back({xAt(p.distance), yAt(p.speed)});
        last = p.distance;
      }
      // Draws what is left since the last break, or the whole trace when there was none.
      c.Line(points, color, (player ? 3.0f : 2.0f) * s);
    }
  // The legend follows the order of `traces`, player first, unlike the drawing order above.
  for (const RaceReport::Trace& t : r.traces) {
    const bool player = t.racer == r.player;
    const RaceReport::Racer& racer = r.racers[static_cast<size_t>(t.racer)];
    std::string role = player ? "" : (racer.position == 1 ? " (winner)" : " (" + RaceReport::Ordinal(racer.position) + ")");
    std::string text = racer.name + role + ", lap " + std::to_string(t.lap) + ": " + Time(t.lapSeconds);
    const Color color = player ? ReportPainter::kPlayer : ReportPainter::kRival;
    c.FillRect(legendX, area.y + 12 * s, 22 * s, 4 * s, color);
    c.Text(text, legendX + 30 * s, area.y + 4 * s, 16 * s, Align::Left, color, player);
    // The next entry starts after the measured width of this one, so the width must be taken with
    // the same size and boldness as the text was drawn with.
    legendX += 30 * s + c.TextWidth(text, 16 * s, player) + 30 * s;
  }
  // The index is tested first because -1 stands for no player and must not be used to look up a
  // racer.
  if (r.player < 0 || r.racers[static_cast<size_t>(r.player)].lapTimes.empty())
    c.Text("The player completed no lap", right, area.y + 4 * s, 16 * s, Align::Right, kDim);
}

void TrackMap(const RaceReport& r, ReportCanvas& c, const Box& box, float s) {
  std::string heading = "Track map: your line coloured by speed";
  if (r.playerLineLap > 0) heading += " (lap " + std::to_string(r.playerLineLap) + ")";
  Box area = Panel(c, box, heading, s);
  // Past this point the line has at least two points, so the bounds and the slowest speed below
  // are replaced by real values and do not keep their huge starting ones.
  if (!r.HasTrackMap()) return Message(c, area, "No recorded ticks of the player", s);
  // Fit the route (and the line, which may leave it) into the box, north up.
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  auto grow = [&](const Vector2& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  };
  for (const Vector2& p : r.route) grow(p);
  for (const RaceReport::LinePoint& p : r.playerLine) grow(p.position);
  const float legendH = 50 * s;
  const float w = area.width - 40 * s, h = area.height - 20 * s - legendH;
  // One scale for both directions keeps the track's shape; the tighter direction decides. A track
  // of 800 by 400 m in a space of 800 by 300 gets 0.75 and is drawn 600 by 300. The minimum of 1 m
  // avoids dividing by zero when all points lie in a row or on one spot.
  const float scale = std::min(w / std::max(hi.x - lo.x, 1.0f), h / std::max(hi.y - lo.y, 1.0f));
  // Half of the unused width goes to each side: 100 in the example of 800 against 600.
  const float ox = area.x + 20 * s + (w - (hi.x - lo.x) * scale) * 0.5f;
  // This is the lower edge of the drawn track, centred in the height, because `map` subtracts from
  // it: z grows upwards but the canvas counts y downwards.
  const float oy = area.y + 10 * s + (h + (hi.y - lo.y) * scale) * 0.5f;
  auto map = [&](const Vector2& p) { return Vector2{ox + (p.x - lo.x) * scale, oy - (p.y - lo.y) * scale}; };
  std::vector<Vector2> points;
  for (const Vector2& p : r.route) points.push_back(map(p));
  // The road is drawn at its true width in the map's scale, but never thinner than 6 units, so
  // that it still shows around the player's line on a long track.
  c.Line(points, kRoad, std::max(r.roadWidth * scale, 6 * s));
  float slow = 1e30f, fast = 0;
  for (const RaceReport::LinePoint& p : r.playerLine) {
    slow = std::min(slow, p.speed);
    fast = std::max(fast, p.speed);
  }
  points.clear();
  // `colors[i]` paints the stretch from point i to i + 1. The jump into point i therefore belongs
  // to the colour before it, which is still colors.back() until this point's own colour is pushed;
  // changing that order would hide the wrong stretch.
  std::vector<Color> colors;
  for (size_t i = 0; i < r.playerLine.size(); ++i) {
    const RaceReport::LinePoint& p = r.playerLine[i];
    // The stretch before a respawn's jump is left out (drawn clear).
    if (i > 0 && (p.position - r.playerLine[i - 1].position).magnitude() > kRespawnJump)
      colors.back().a = 0;
    points.push_back(map(p.position));
    // A line at one speed (within a km/h) is drawn in the middle colour.
    const bool even = fast - slow < 1;
    colors.push_back(ReportPainter::SpeedColor(even ? 0.5f : (p.speed - slow) / (fast - slow)));
  }
  // Both lists got one entry per point in the loop above, as ColouredLine requires.
  c.ColouredLine(points, colors, 4 * s);
  if (r.hasStartLine) {
    Vector2 p = map(r.startLine);
    c.FillRect(p.x - 5 * s, p.y - 5 * s, 10 * s, 10 * s, kText);
    c.Text("line", p.x + 9 * s, p.y - 8 * s, 14 * s, Align::Left, kText);
  }
  // The speed scale under the map.
  const float barX = area.x + area.width * 0.25f, barW = area.width * 0.5f;
  const float barY = area.y + area.height - legendH + 8 * s;
  // The bar is built from 40 flat pieces, each half a pixel wider than its share so that no gaps
  // show between them. The colour divides by steps - 1, so the last piece gets exactly the colour
  // of the fastest speed.
  const int steps = 40;
  for (int i = 0; i < steps; ++i)
    c.FillRect(barX + barW * static_cast<float>(i) / steps, barY, barW / steps + 0.5f, 12 * s,
               ReportPainter::SpeedColor(static_cast<float>(i) / (steps - 1)));
  char text[48];
  std::snprintf(text, sizeof text, "%.0f %s", static_cast<double>(slow), RaceReport::kSpeedUnit);
  c.Text(text, barX - 10 * s, barY - 2 * s, 15 * s, Align::Right, kDim);
  std::snprintf(text, sizeof text, "%.0f %s", static_cast<double>(fast), RaceReport::kSpeedUnit);
  c.Text(text, barX + barW + 10 * s, barY - 2 * s, 15 * s, Align::Left, kDim);
}

void LapTable(const RaceReport& r, ReportCanvas& c, const Box& box, float s) {
  Box area = Panel(c, box, "Lap times", s);
  // Also guards the row height below, which divides by the number of racers.
  if (!r.HasLapTable()) return Message(c, area, "No racers were recorded", s);
  const float legendH = 30 * s;
  const float tableW = area.width - 28 * s;
  const float x0 = area.x + 14 * s;
  // Columns: position, racer, vehicle, as many laps as fit (the last ones), best, total.
  const float posW = 40 * s, nameW = 130 * s, vehicleW = 110 * s;
  float timeW = 78 * s;
  const int laps = r.chartLaps;
  float room = tableW - posW - nameW - vehicleW;
  // The 2 taken off are the columns for the best lap and the total, which are kept even when no
  // lap fits.
  int shownLaps = std::max(0, std::min(laps, static_cast<int>(room / timeW) - 2));
  if (shownLaps < laps) {
    // Narrows the columns to fit more laps, down to 62 units. With s 1, a room of 546 and 10 laps,
    // 78 leaves space for 5 laps; sharing the room among 12 columns would give 45.5, so 62 is used
    // and 6 laps fit. firstLap is then 4 and the table shows laps 5 to 10.
    timeW = std::max(62 * s, room / static_cast<float>(laps + 2));
    shownLaps = std::max(0, std::min(laps, static_cast<int>(room / timeW) - 2));
  }
  const int firstLap = laps - shownLaps;  // laps before this one are left out
  // The type shrinks along with the columns so that a lap time still fits: 62 wide gives a size of
  // about 11.5.
  const float font = std::min(15.0f * s, timeW / 5.4f);
  // Rows: every racer when they fit, else the leaders and the player.
  const float headerH = 26 * s;
  const float rowRoom = area.height - headerH - legendH - 6 * s;
  // The rows share the free height, up to 26 units each. Below 15 they would be too low to read,
  // so some racers are then left out instead.
  float rowH = std::min(26 * s, rowRoom / static_cast<float>(r.racers.size()));
  std::vector<int> rows;
  if (rowH >= 15 * s) {
    for (int k = 0; k < static_cast<int>(r.racers.size()); ++k) rows.push_back(k);
  } else {
    rowH = 15 * s;
    int fit = static_cast<int>(rowRoom / rowH);
    // The last place is kept for the player. With s 1, a rowRoom of 300 and 24 racers a row would
    // be 12.5 high, so 15 is used and 20 fit: the first 19 in the standings, then the player if it
    // stands further down.
    for (int k = 0; k < static_cast<int>(r.racers.size()) && static_cast<int>(rows.size()) < fit; ++k)
      if (k < fit - 1 || k == r.player) rows.push_back(k);
    if (r.player >= fit - 1 && static_cast<int>(rows.size()) < fit) rows.push_back(r.player);
  }
  float y = area.y;
  // Reads `y` and `rowH` by reference at the time of each call, so both must hold the current
  // row's values before a cell is drawn. The text is cut to the cell, which keeps a long name out
  // of the next column.
  auto cell = [&](float x, float w, const std::string& text, const Color& color, bool bold, Align a) {
    float tx = a == Align::Left ? x + 4 * s : (a == Align::Right ? x + w - 6 * s : x + w * 0.5f);
    c.Text(Fit(c, text, font, w - 4 * s, bold), tx, y + (rowH - font) * 0.5f, font, a, color, bold);
  };
  // Header.
  {
    float x = x0;
    // `cell` centres the text by rowH, so the header's height is put in for a moment and the rows'
    // height must be restored before the loop below.
    const float saved = rowH;
    rowH = headerH;
    cell(x, posW, "Pos", kDim, true, Align::Left);
    x += posW;
    cell(x, nameW, "Racer", kDim, true, Align::Left);
    x += nameW;
    cell(x, vehicleW, "Vehicle", kDim, true, Align::Left);
    x += vehicleW;
    for (int lap = firstLap; lap < laps; ++lap, x += timeW)
      cell(x, timeW, "Lap " + std::to_string(lap + 1), kDim, true, Align::Center);
    cell(x, timeW, "Best", kDim, true, Align::Center);
    x += timeW;
    cell(x, timeW, "Total", kDim, true, Align::Center);
    rowH = saved;
    y += headerH;
  }
  for (size_t n = 0; n < rows.size(); ++n) {
    const int k = rows[n];
    const RaceReport::Racer& racer = r.racers[static_cast<size_t>(k)];
    const bool player = k == r.player;
    // Shading goes by the row's place in the table and not by the standings index, so the stripes
    // stay regular when racers are left out.
    if (n % 2 == 0) c.FillRect(x0, y, tableW, rowH, kRowShade);
    const Color color = player ? ReportPainter::kPlayer : kText;
    float x = x0;
    cell(x, posW, std::to_string(racer.position), color, player, Align::Left);
    x += posW;
    c.FillRect(x, y + rowH * 0.3f, 4 * s, rowH * 0.4f, ReportPainter::RacerColor(r, k));
    cell(x + 6 * s, nameW - 6 * s, racer.name, color, player, Align::Left);
    x += nameW;
    cell(x, vehicleW, racer.vehicle, kDim, false, Align::Left);
    x += vehicleW;
    for (int lap = firstLap; lap < laps; ++lap, x += timeW) {
      // A racer may have fewer laps than the chart spans; the missing ones stay blank, and the
      // column still moves on through the loop's own step.
      if (lap >= static_cast<int>(racer.lapTimes.size())) {
        cell(x, timeW, "", kDim, false, Align::Center);
        continue;
      }
      const bool best = lap == racer.bestLap;
      // Only the fastest racer's own best lap takes the fastest mark, and it replaces the best
      // mark there, so a cell never carries both.
      const bool fastest = best && k == r.fastestRacer;
      if (best) c.FillRect(x + 2 * s, y + 2 * s, timeW - 4 * s, rowH - 4 * s, fastest ? kFastest : kBest);
      cell(x, timeW, Time(racer.lapTimes[static_cast<size_t>(lap)]), color, best, Align::Center);
    }
    cell(x, timeW, Time(racer.bestLapSeconds()), color, false, Align::Center);
    x += timeW;
    // A time is shown only for a racer that finished. One that was knocked out reads "out" even
    // though its totalSeconds holds the time of the knockout.
    std::string total = racer.finished ? Time(racer.totalSeconds) : (racer.knockedOut ? "out" : "running");
    cell(x, timeW, total, racer.finished ? color : kDim, false, Align::Center);
    y += rowH;
  }
  // What the marks mean.
  const float ly = area.y + area.height - legendH + 4 * s;
  c.FillRect(x0, ly + 3 * s, 14 * s, 14 * s, kBest);
  c.Text("each racer's best lap", x0 + 20 * s, ly, 15 * s, Align::Left, kDim);
  // The second mark stands at a fixed 220 units and is not measured from the first text, so a
  // longer wording there needs this offset and the next one changed too.
  c.FillRect(x0 + 220 * s, ly + 3 * s, 14 * s, 14 * s, kFastest);
  c.Text("fastest lap of the race", x0 + 240 * s, ly, 15 * s, Align::Left, kDim);
  if (firstLap > 0)
    c.Text("laps 1-" + std::to_string(firstLap) + " left out", x0 + tableW, ly, 15 * s, Align::Right, kDim);
  // Written one line higher than the note on left-out laps, as both can appear together at the
  // right edge.
  if (rows.size() < r.racers.size())
    c.Text(std::to_string(r.racers.size() - rows.size()) + " racers not shown", x0 + tableW,
           ly - 18 * s, 15 * s, Align::Right, kDim);
}

void Title(const RaceReport& r, ReportCanvas& c, const Box& b, float s) {
  std::string left = "Race report: " + (r.track.empty() ? std::string("unknown track") : r.track);
  if (!r.raceType.empty()) left += ", " + r.raceType;
  left += ", " + std::to_string(r.totalLaps) + (r.totalLaps == 1 ? " lap, " : " laps, ") +
          std::to_string(r.racers.size()) + (r.racers.size() == 1 ? " racer" : " racers");
  c.Text(left, b.x, b.y + 8 * s, 30 * s, Align::Left, kText, true);
  // Without a player there is no result to write on the right.
  if (r.player < 0) return;
  const RaceReport::Racer& p = r.racers[static_cast<size_t>(r.player)];
  std::string right = p.name + ": " + RaceReport::Ordinal(p.position);
  // A player still running gets neither ending, just the name and position.
  if (p.knockedOut) right += ", knocked out";
  else if (p.finished) right += " in " + Time(p.totalSeconds);
  c.Text(right, b.x + b.width, b.y + 8 * s, 30 * s, Align::Right, ReportPainter::kPlayer, true);
}

}  // namespace

ReportPainter::Layout ReportPainter::LayoutFor(float width, float height) {
  // The smaller ratio is taken so that type and margins fit in both directions.
  const float s = std::min(width / kWidth, height / kHeight);
  const float m = 20 * s, titleH = 56 * s;
  // Three margins are taken off, for the two edges and the gap between. With s 1 and a width of
  // 1600 each panel is 770 wide: the left ones start at 20 and the right ones at 810, ending 20
  // before the edge. Panels use the canvas's real size, so they stretch when its proportions
  // differ, while type does not.
  const float w = (width - 3 * m) * 0.5f;
  const float h = (height - titleH - 3 * m) * 0.5f;
  Layout l;
  l.title = {m, m * 0.5f, width - 2 * m, titleH};
  l.lapChart = {m, titleH + m, w, h};
  l.trackMap = {2 * m + w, titleH + m, w, h};
  l.speedTrace = {m, titleH + 2 * m + h, w, h};
  l.lapTable = {2 * m + w, titleH + 2 * m + h, w, h};
  return l;
}

void ReportPainter::Paint(const RaceReport& report, ReportCanvas& canvas, float width,
                          float height) {
  // Must stay the same formula as in LayoutFor, or the type and inner margins would no longer suit
  // the boxes.
  const float s = std::min(width / kWidth, height / kHeight);
  const Layout l = LayoutFor(width, height);
  // Has to come first, since everything after it is painted on top.
  canvas.FillRect(0, 0, width, height, kBackground);
  Title(report, canvas, l.title, s);
  LapChart(report, canvas, l.lapChart, s);
  TrackMap(report, canvas, l.trackMap, s);
  SpeedTrace(report, canvas, l.speedTrace, s);
  LapTable(report, canvas, l.lapTable, s);
}

// `index` counts in standings order, as in `racers`, not in the recording's order. With the player
// at 2, racers 0 and 1 take slots 0 and 1 and racer 3 takes slot 2, so the player's place leaves
// no gap in the palette. The lap chart and the table both ask here, which keeps a racer's colour
// the same in both.
Color ReportPainter::RacerColor(const RaceReport& report, int index) {
  if (index == report.player) return kPlayer;
  // The palette in standings order, skipping the slot the player takes.
  int slot = index - (report.player >= 0 && index > report.player ? 1 : 0);
  return kPalette[static_cast<size_t>(slot) % std::size(kPalette)];
}

// Blends between four stops, from blue for slow through green and yellow to red for fast. For t =
// 0.5, f is 1.5, so i is 1 and u is 0.5: halfway from green to yellow.
Color ReportPainter::SpeedColor(float t) {
  t = Mathf::Clamp01(t);
  constexpr Color kStops[] = {{0.2f, 0.35f, 1, 1}, {0.2f, 0.85f, 0.45f, 1}, {1, 0.9f, 0.2f, 1},
                              {1, 0.2f, 0.15f, 1}};
  float f = t * 3;
  // Held at 2 because t = 1 gives f = 3, and i + 1 would then pass the last stop. With i at 2, u
  // becomes 1 and the result is the last stop itself.
  int i = std::min(2, static_cast<int>(f));
  float u = f - static_cast<float>(i);
  const Color& a = kStops[i];
  const Color& b = kStops[i + 1];
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, 1};
}

}  // namespace apex
