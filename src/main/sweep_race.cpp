// One race of a sweep: a headless race run until every racer is done, printed as CSV rows.
#include "main/sweep_race.h"

#include <cstdio>

#include "platform/core/reflection.h"
#include "race/race_manager.h"

namespace apex {

// Runs one headless race and turns its report into CSV text on stdout. RaceCsv fills a prototype
// row with what the whole race shares, RowsOf copies it once for each racer and adds that racer's
// results, and the header and rows go out in a single write. The race's exit code is handed back,
// so rows are printed for outcomes other than bad arguments too.
void SweepRace::AddOptions(CommandLine& cl) {
  cl.AddFlag("--csv", "headless: run until every racer is done, print one CSV row per racer");
}

std::vector<SweepTable::Row> SweepRace::RowsOf(const HeadlessRaceReport& report,
                                               const SweepTable::Row& prototype) {
  std::vector<SweepTable::Row> rows;
  for (const HeadlessRacerReport& r : report.racers) {
    SweepTable::Row row = prototype;
    row.racer = r.racer;
    row.vehicle = r.vehicle;
    row.player = r.player;
    row.position = r.position;
    row.laps = r.laps;
    row.bestLap = r.bestLapSeconds;
    row.finished = r.finished;
    // Zero stands for no total time, so read it together with the finished column.
    row.total = r.finished ? r.totalSeconds : 0;
    row.respawns = r.respawns;
    row.unpaved = r.unpavedSeconds;
    rows.push_back(row);
  }
  return rows;
}

int SweepRace::RaceCsv(const HeadlessRaceOptions& race) {
  HeadlessRaceOptions o = race;
  o.print = false;
  o.untilAllFinished = true;
  HeadlessRaceReport report = HeadlessRace::Race(o);
  if (report.exitCode == HeadlessRace::kExitBadArguments) return report.exitCode;
  SweepTable::Row prototype;
  prototype.track = o.track;
  prototype.type = o.raceType;
  // The race type's name comes from the manager that ran the race when its value has one;
  // otherwise the requested type stays.
  if (RaceManager* manager = RaceManager::instance) {
    const auto& names = EnumNames<RaceManager::RaceType>::kNames;
    const auto type = static_cast<size_t>(manager->_raceType);
    if (type < names.size()) prototype.type = names[type];
  }
  prototype.playerVehicle = o.vehicle;
  prototype.difficulty = o.difficulty;
  prototype.seed = static_cast<unsigned>(o.seed);
  std::string text = SweepTable::Header() + "\n";
  for (const SweepTable::Row& row : RowsOf(report, prototype)) text += SweepTable::Line(row) + "\n";
  std::fputs(text.c_str(), stdout);
  return report.exitCode;
}

}  // namespace apex
