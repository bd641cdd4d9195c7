// One race of a balance sweep, as each sweep process runs it: the --csv output of a headless
// race, one row per racer.
#pragma once

#include <vector>

#include "main/headless_race.h"
#include "platform/app/command_line.h"
#include "report/sweep_table.h"

namespace apex {

class SweepRace {
 public:
  /// Adds --csv to the program's command line.
  static void AddOptions(CommandLine& cl);
  /// The rows of a headless race run in-process.
  static std::vector<SweepTable::Row> RowsOf(const HeadlessRaceReport& report,
                                             const SweepTable::Row& prototype);
  /// `--csv`: runs the race until every racer is done and prints its CSV with the header.
  static int RaceCsv(const HeadlessRaceOptions& race);
};

}  // namespace apex
