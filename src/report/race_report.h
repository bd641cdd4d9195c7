// What a race report shows, worked out from a race's recording and its track's route: final
// standings, lap times, positions at the end of every lap, the last-lap speed traces of the
// player and the winner, and the player's line round the track with its speeds.
#pragma once

#include <string>
#include <vector>

#include "platform/core/vector2.h"
#include "platform/core/vector3.h"

namespace apex {

class ReplayFile;

class RaceReport {
 public:
  /// Speeds are shown in kilometres per hour whatever each vehicle's own display unit is, so
  /// racers on different vehicles compare.
  static constexpr float kSpeedFactor = 3.6f;
  static constexpr const char* kSpeedUnit = "km/h";

  /// One racer, in final standings order.
  struct Racer {
    int index = 0;  ///< the racer's index in the recording
    std::string name, vehicle;
    bool player = false;
    int position = 0;  ///< final position, from 1
    bool finished = false;
    bool knockedOut = false;
    int respawns = 0;
    std::vector<float> lapTimes;  ///< seconds of each completed lap, first lap first
    std::vector<int> lapEndTicks;  ///< the tick each of those laps ended
    int bestLap = -1;              ///< index of the fastest lap in lapTimes; -1 without laps
    float totalSeconds = 0;        ///< race time at the finish or knockout; 0 while running
    float bestLapSeconds() const { return bestLap >= 0 ? lapTimes[bestLap] : 0; }
  };

  /// A speed at a distance round the track from the line, metres and km/h.
  struct TracePoint {
    float distance = 0;
    float speed = 0;
  };
  /// One racer's speed over one lap.
  struct Trace {
    int racer = 0;  ///< index into `racers`
    int lap = 0;    ///< the lap, from 1
    float lapSeconds = 0;
    std::vector<TracePoint> points;
  };
  /// A point of the player's line seen from above (x right, z up) with its speed in km/h.
  struct LinePoint {
    Vector2 position;
    float speed = 0;
  };

  std::string track;
  std::string raceType;
  int totalLaps = 0;
  float tickSeconds = 0.02f;
  std::vector<Racer> racers;  ///< final standings order
  int player = -1;            ///< index into `racers` of the player; -1 without one

  /// positions[r][k]: racer r's position at the start (k = 0) and at the end of lap k, 0 where
  /// the racer has none (out, or still on the lap when the recording ended).
  std::vector<std::vector<int>> lapPositions;
  int chartLaps = 0;  ///< laps the chart spans: the most laps any racer completed

  /// The player's last complete lap first, then the winner's (the runner-up's when the player
  /// won); a trace is left out when its racer completed no lap.
  std::vector<Trace> traces;
  float routeLength = 0;  ///< metres; the path driven when the track's route is unknown

  std::vector<Vector2> route;          ///< the route from above, closed; empty when unknown
  float roadWidth = 12;                ///< metres
  std::vector<LinePoint> playerLine;   ///< the player's last complete lap, or all it drove
  int playerLineLap = 0;               ///< the lap the line shows; 0 for the whole recording
  Vector2 startLine;                   ///< where laps end, on the route; valid with `hasStartLine`
  bool hasStartLine = false;

  int fastestRacer = -1;  ///< index into `racers` of the fastest lap's racer; -1 without laps
  float fastestLapSeconds = 0;

  /// The report of `recording`; `routeLoop` is the track's route as a closed polyline (empty
  /// when unknown: distances are then measured along the path driven).
  static RaceReport Build(const ReplayFile& recording, const std::vector<Vector3>& routeLoop,
                          float roadWidthMetres = 12);

  /// What can be drawn: a lap chart needs two racers and a completed lap, a speed trace a
  /// completed lap, a track map some recorded ticks of the player, a lap table racers.
  bool HasLapChart() const;
  bool HasSpeedTrace() const { return !traces.empty(); }
  bool HasTrackMap() const { return playerLine.size() >= 2; }
  bool HasLapTable() const { return !racers.empty(); }
  /// "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st".
  static std::string Ordinal(int position);
};

}  // namespace apex
