// The summary picture of a balance sweep: the player's mean lap per vehicle on each track, and
// the opponents' mean lap at Hard against Easy on each track, each bar with its spread.
#pragma once

#include <string>
#include <vector>

#include "platform/core/result.h"
#include "report/report_canvas.h"
#include "report/sweep_table.h"

namespace apex {

class SweepSummary {
 public:
  static constexpr int kWidth = 1600;
  static constexpr int kHeight = 900;

  /// One bar: a label, its group (a track) and the spread of its values.
  struct Bar {
    std::string group, label;
    SweepTable::Spread spread;
  };
  /// Mean lap of finished players per (track, player vehicle), tracks and vehicles in the
  /// order they first appear in the rows.
  static std::vector<Bar> VehicleBars(const std::vector<SweepTable::Row>& rows);
  /// Mean lap of finished opponents per (track, difficulty) for Easy and Hard.
  static std::vector<Bar> DifficultyBars(const std::vector<SweepTable::Row>& rows);

  static void Paint(const std::vector<SweepTable::Row>& rows, int races, ReportCanvas& canvas,
                    float width = kWidth, float height = kHeight);
  /// Paints the summary and writes it as a PNG.
  static Status Write(const std::vector<SweepTable::Row>& rows, int races,
                      const std::string& path);
};

}  // namespace apex
