// The rows of a balance sweep, one per racer of every race, as CSV text; and the figures the
// summary picture shows (mean laps with their spread) worked out from them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/result.h"

namespace apex {

class SweepTable {
 public:
  /// One racer of one race of the sweep.
  struct Row {
    std::string track;
    std::string type;           ///< race type
    std::string playerVehicle;  ///< the vehicle the sweep put the player on (resource name)
    std::string difficulty;     ///< the opponents' difficulty
    unsigned seed = 0;
    std::string racer;
    std::string vehicle;  ///< this racer's vehicle (display name)
    bool player = false;
    int position = 0;  ///< final position from 1; 0 when never ranked
    int laps = 0;      ///< laps completed
    float bestLap = 0;  ///< seconds; 0 without a completed lap
    float total = 0;    ///< race seconds at the finish; 0 when not finished
    int respawns = 0;
    bool finished = false;
    /// Seconds on the track's unpaved stretches over the race; 0 on a paved track.
    float unpaved = 0;
    /// Mean lap seconds (total over laps) of a finished racer; 0 otherwise.
    float meanLap() const { return finished && laps > 0 ? total / static_cast<float>(laps) : 0; }
  };

  /// The header line, without a line end.
  static std::string Header();
  /// One CSV line, without a line end; times to the hundredth, text quoted when it needs it.
  static std::string Line(const Row& row);
  /// Rows of CSV text with its header; the error names the line and the field.
  static Result<std::vector<Row>> Parse(const std::string& text);

  /// Mean, least and most of a set of values.
  struct Spread {
    int count = 0;
    float mean = 0, least = 0, most = 0;
  };
  static Spread SpreadOf(const std::vector<float>& values);
};

}  // namespace apex
