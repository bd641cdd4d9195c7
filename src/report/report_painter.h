// Paints a race report on a report canvas: a title line, then the lap chart, the track map, the
// speed trace and the lap table in four boxes. Whatever a recording cannot show is left out
// with a line saying why.
#pragma once

#include "platform/core/color.h"
#include "report/race_report.h"
#include "report/report_canvas.h"

namespace apex {

class ReportPainter {
 public:
  /// The picture size of a report file, pixels.
  static constexpr int kWidth = 1600;
  static constexpr int kHeight = 900;

  struct Box {
    float x = 0, y = 0, width = 0, height = 0;
  };
  struct Layout {
    Box title, lapChart, trackMap, speedTrace, lapTable;
  };
  /// Where each part goes on a `width` x `height` canvas.
  static Layout LayoutFor(float width, float height);

  /// Paints the whole report, background included, over a `width` x `height` canvas.
  static void Paint(const RaceReport& report, ReportCanvas& canvas, float width = kWidth,
                    float height = kHeight);

  static constexpr Color kBackground{0.07f, 0.08f, 0.1f, 1};
  static constexpr Color kPanel{0.12f, 0.13f, 0.16f, 1};
  static constexpr Color kPlayer{1, 0.82f, 0.2f, 1};
  static constexpr Color kRival{0.3f, 0.75f, 1, 1};
  /// The colour of the racer at standings index `index` (the player's is kPlayer).
  static Color RacerColor(const RaceReport& report, int index);
  /// Slow (blue) through green and yellow to fast (red), for `t` in 0..1.
  static Color SpeedColor(float t);
};

}  // namespace apex
