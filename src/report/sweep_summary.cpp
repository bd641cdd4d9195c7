// Grouped bar charts with least-to-most whiskers, one group per track.
#include "report/sweep_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/cairo_canvas.h"
#include "report/report_painter.h"

namespace apex {
namespace {

using Align = ReportCanvas::Align;
using Row = SweepTable::Row;

// Draws a two-panel picture from sweep rows and saves it as a PNG. Write creates the canvas and
// calls Paint, which passes the rows through VehicleBars and DifficultyBars and hands each result
// to Chart. Both bar builders rely on Group, which collects mean laps under a track and label and
// reduces them to a spread. Chart derives its axis, legend and bar slots from the bars alone, so
// the order of the bars decides the order on screen.
constexpr Color kText{0.92f, 0.93f, 0.95f, 1};
constexpr Color kDim{0.55f, 0.58f, 0.64f, 1};
constexpr Color kGrid{0.22f, 0.24f, 0.28f, 1};
constexpr Color kBarColors[] = {{0.3f, 0.75f, 1, 1},   {1, 0.55f, 0.3f, 1},
                                {0.45f, 0.85f, 0.4f, 1}, {0.9f, 0.45f, 0.9f, 1},
                                {1, 0.82f, 0.2f, 1},   {0.45f, 0.55f, 1, 1},
                                {0.3f, 0.85f, 0.75f, 1}, {1, 0.4f, 0.45f, 1}};

/// Bars of `value` grouped by (group, label) in first-seen order.
template <typename Key, typename Value>
std::vector<SweepSummary::Bar> Group(const std::vector<Row>& rows, Key key, Value value) {
  std::vector<std::pair<std::string, std::string>> order;
  std::map<std::pair<std::string, std::string>, std::vector<float>> values;
  for (const Row& r : rows) {
    auto k = key(r);
    // An empty label is how a caller's key function leaves a row out.
    if (k.second.empty()) continue;
    float v = value(r);
    // The key must be looked up before the lines below insert it, or it would never reach the
    // order list. A row without a positive value still creates its entry, so a track where nobody
    // finished keeps its group, with a spread count of 0.
    if (!values.count(k)) order.push_back(k);
    if (v > 0) values[k].push_back(v);
    else values[k];
  }
  std::vector<SweepSummary::Bar> bars;
  for (const auto& k : order) bars.push_back({k.first, k.second, SweepTable::SpreadOf(values[k])});
  return bars;
}

float NiceStep(float range) {
  // Aims for about five grid steps, rounded to 1, 2, 5 or 10 times a power of ten. A range of 95
  // gives raw 19, power 10 and f 1.9, so the step is 20. The floor of 1 on the range keeps the
  // logarithm defined when the range is 0.
  float raw = std::max(range, 1.0f) / 5;
  float power = std::pow(10.0f, std::floor(std::log10(raw)));
  float f = raw / power;
  return (f < 1.5f ? 1 : (f < 3.5f ? 2 : (f < 7.5f ? 5 : 10))) * power;
}

void Chart(ReportCanvas& c, float x, float y, float w, float h, const std::string& heading,
           const std::vector<SweepSummary::Bar>& bars, const std::string& empty, float s) {
  c.FillRect(x, y, w, h, ReportPainter::kPanel);
  c.Text(heading, x + 14 * s, y + 10 * s, 22 * s, Align::Left, kText, true);
  bool any = false;
  for (const auto& b : bars) any = any || b.spread.count > 0;
  // Past this point at least one bar has values, so there is at least one group and one label to
  // divide by below.
  if (!any) {
    c.Text(empty, x + w * 0.5f, y + h * 0.5f, 20 * s, Align::Center, kDim);
    return;
  }
  std::vector<std::string> groups, labels;
  float top = 0;
  for (const auto& b : bars) {
    if (std::find(groups.begin(), groups.end(), b.group) == groups.end()) groups.push_back(b.group);
    if (std::find(labels.begin(), labels.end(), b.label) == labels.end()) labels.push_back(b.label);
    top = std::max(top, b.spread.most);
  }
  const float step = NiceStep(top);
  // Leaves 8% of headroom and then rounds up to a whole step, so the top grid line falls on the
  // plot's edge. A longest value of 95 with step 20 gives 102.6, then 120.
  top = std::ceil(top * 1.08f / step) * step;
  const float left = x + 70 * s, right = x + w - 20 * s;
  const float plotTop = y + 80 * s, bottom = y + h - 44 * s;
  auto yAt = [&](float v) { return bottom - (bottom - plotTop) * std::clamp(v / top, 0.0f, 1.0f); };
  // The small slack keeps the top line when repeated addition lands slightly above it.
  for (float v = 0; v <= top + 0.01f; v += step) {
    c.Line({{left, yAt(v)}, {right, yAt(v)}}, kGrid, 1);
    char text[24];
    std::snprintf(text, sizeof text, "%.0f s", static_cast<double>(v));
    c.Text(text, left - 8 * s, yAt(v) - 7 * s, 14 * s, Align::Right, kDim);
  }
  // Legend of the bar labels.
  float lx = x + 14 * s;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Colours repeat after the eighth label. The bars below index the palette by the same label
    // position, which keeps them matched to this legend.
    const Color col = kBarColors[i % std::size(kBarColors)];
    c.FillRect(lx, y + 46 * s, 14 * s, 14 * s, col);
    c.Text(labels[i], lx + 20 * s, y + 43 * s, 16 * s, Align::Left, kText);
    lx += 40 * s + c.TextWidth(labels[i], 16 * s);
  }
  const float groupW = (right - left) / static_cast<float>(groups.size());
  // Bars share 80% of the group's width, up to 140 scaled units each. At scale 1 with a 1470 wide
  // plot and three groups, two labels would get 196 each and are capped at 140, while four labels
  // get 98.
  const float barW = std::min(groupW * 0.8f / static_cast<float>(labels.size()), 140 * s);
  for (size_t g = 0; g < groups.size(); ++g) {
    const float centre = left + groupW * (static_cast<float>(g) + 0.5f);
    // Each group reserves a slot for every label, even one it has no bar for, so a label sits at
    // the same offset in each group.
    const float gx = centre - barW * static_cast<float>(labels.size()) * 0.5f;
    c.Text(groups[g], centre, bottom + 10 * s, 16 * s, Align::Center, kText, true);
    for (const auto& b : bars) {
      if (b.group != groups[g] || b.spread.count == 0) continue;
      const size_t li = static_cast<size_t>(
          std::find(labels.begin(), labels.end(), b.label) - labels.begin());
      const Color col = kBarColors[li % std::size(kBarColors)];
      const float bx = gx + barW * static_cast<float>(li);
      c.FillRect(bx + barW * 0.1f, yAt(b.spread.mean), barW * 0.8f,
                 bottom - yAt(b.spread.mean), col);
      // The spread: least to most, with caps.
      const float cx = bx + barW * 0.5f, cap = std::min(barW * 0.2f, 10 * s);
      const Color whisker{0.95f, 0.95f, 0.97f, 1};
      c.Line({{cx, yAt(b.spread.least)}, {cx, yAt(b.spread.most)}}, whisker, 2 * s);
      c.Line({{cx - cap, yAt(b.spread.least)}, {cx + cap, yAt(b.spread.least)}}, whisker, 2 * s);
      c.Line({{cx - cap, yAt(b.spread.most)}, {cx + cap, yAt(b.spread.most)}}, whisker, 2 * s);
      char text[24];
      std::snprintf(text, sizeof text, "%.1f", static_cast<double>(b.spread.mean));
      // The text shrinks with narrow bars: a slot 30 wide gives size 9 instead of 14 at scale 1.
      // It is placed above the upper whisker cap, not the bar's top, so the line does not run
      // through the figure.
      const float size = std::min(14 * s, barW * 0.3f);
      c.Text(text, cx, yAt(b.spread.most) - size - 4 * s, size, Align::Center, kText);
    }
  }
}

}  // namespace

std::vector<SweepSummary::Bar> SweepSummary::VehicleBars(const std::vector<Row>& rows) {
  return Group(
      rows,
      [](const Row& r) {
        // Opponents get an empty label here, which makes Group skip them.
        return std::pair<std::string, std::string>{r.track, r.player ? r.playerVehicle : ""};
      },
      [](const Row& r) { return r.meanLap(); });
}

std::vector<SweepSummary::Bar> SweepSummary::DifficultyBars(const std::vector<Row>& rows) {
  std::vector<Row> picked;
  // Easy before Hard in every group, whatever order the sweep ran them in.
  for (const char* level : {"Easy", "Hard"})
    for (const Row& r : rows)
      if (!r.player && r.difficulty == level) picked.push_back(r);
  std::vector<Bar> bars = Group(
      picked, [](const Row& r) { return std::pair<std::string, std::string>{r.track, r.difficulty}; },
      [](const Row& r) { return r.meanLap(); });
  // Groups in the tracks' first-seen order.
  std::vector<std::string> tracks;
  for (const Row& r : rows)
    if (std::find(tracks.begin(), tracks.end(), r.track) == tracks.end()) tracks.push_back(r.track);
  // Group returned the Easy bars of all tracks first, then the Hard ones. Sorting by track brings
  // each pair together, and the sort has to be stable to keep Easy ahead of Hard within a track.
  // The track order comes from the unfiltered rows, so both charts list shared tracks in the same
  // sequence.
  std::stable_sort(bars.begin(), bars.end(), [&](const Bar& a, const Bar& b) {
    return std::find(tracks.begin(), tracks.end(), a.group) <
           std::find(tracks.begin(), tracks.end(), b.group);
  });
  return bars;
}

void SweepSummary::Paint(const std::vector<Row>& rows, int races, ReportCanvas& c, float width,
                         float height) {
  // The smaller ratio is used so that text and margins fit both ways: an 800 x 900 canvas gives
  // 0.5.
  const float s = std::min(width / kWidth, height / kHeight);
  c.FillRect(0, 0, width, height, ReportPainter::kBackground);
  int finished = 0;
  for (const Row& r : rows) finished += r.finished ? 1 : 0;
  char title[160];
  std::snprintf(title, sizeof title, "Balance sweep: %d races, %zu racers, %d finished", races,
                rows.size(), finished);
  c.Text(title, 20 * s, 14 * s, 30 * s, Align::Left, kText, true);
  const float m = 20 * s, top = 66 * s;
  // At 1600 x 900 this is 397, and each chart is 387 high: the first spans 66 to 453, the second
  // 473 to 860.
  const float h = (height - top - 2 * m) * 0.5f;
  Chart(c, m, top, width - 2 * m, h - m * 0.5f,
        "Player's mean lap per vehicle on each track (bar: mean; line: least to most)",
        VehicleBars(rows), "No player finished a race", s);
  Chart(c, m, top + h + m * 0.5f, width - 2 * m, h - m * 0.5f,
        "Opponents' mean lap, Easy against Hard, on each track", DifficultyBars(rows),
        "The sweep raced no finished opponents at Easy or Hard", s);
}

Status SweepSummary::Write(const std::vector<Row>& rows, int races, const std::string& path) {
  CairoCanvas canvas(kWidth, kHeight, ReportPainter::kBackground);
  Paint(rows, races, canvas);
  return canvas.WritePng(path);
}

}  // namespace apex
