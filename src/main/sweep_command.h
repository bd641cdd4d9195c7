// Balance sweeps: many seeded headless races over tracks, vehicles, difficulties and race
// types, each in a process of its own, several at once; one CSV row per racer and a summary
// picture. Also the --csv output of a single headless race, which each sweep process prints.
#pragma once

#include <string>
#include <vector>

#include "main/headless_race.h"
#include "platform/app/command_line.h"
#include "platform/core/result.h"
#include "report/sweep_table.h"

namespace apex {

/// What a sweep races: every combination of the lists, each with every seed.
struct SweepPlan {
  std::vector<std::string> tracks, vehicles, difficulties, types;
  std::vector<unsigned> seeds;
  int laps = -1;       ///< -1 keeps each track's own
  int opponents = -1;  ///< -1 keeps each track's own

  /// Most races one sweep may ask for.
  static constexpr int kMaxRaces = 100000;

  /// Reads "key=value" words separated by spaces or ';': tracks, vehicles (names, comma
  /// separated, or "all"), difficulties, types, seeds ("1-5", "1,4,9" or both mixed), laps,
  /// opponents. Unnamed keys keep their defaults: every track and vehicle, Easy, Medium and
  /// Hard, Circuit, seed 1. Names are checked against the content folders.
  static Result<SweepPlan> Parse(const std::string& text);
  int raceCount() const;
};

class SweepCommand {
 public:
  static constexpr int kExitOk = 0;
  static constexpr int kExitRaceFailed = 1;
  static constexpr int kExitBadArguments = 2;
  static constexpr int kMaxJobs = 256;

  struct Options {
    SweepPlan plan;
    std::string csvPath = "sweep.csv";
    std::string picturePath;  ///< "" beside the CSV, with ".png"
    int jobs = 1;             ///< processes at once
    std::string program;      ///< the apex program the races run in
    std::vector<std::string> passOn;  ///< arguments every race gets (the user content folder)
    bool progress = true;             ///< the progress line on stderr
  };

  /// Adds --sweep, --sweep-csv, --jobs and (SweepRace's) --csv to the program's command line.
  static void AddOptions(CommandLine& cl);
  /// Reads and checks the sweep options; errors are one line for stderr.
  static Result<Options> ReadOptions(const CommandLine& cl);
  /// Runs the sweep, writes the CSV and the picture; returns the exit code.
  static int Run(const Options& options);

  /// The arguments of race `index` (in the sweep's fixed order) for a race process.
  static std::vector<std::string> RaceArguments(const Options& options, int index,
                                                SweepTable::Row* prototype = nullptr);
};

}  // namespace apex
