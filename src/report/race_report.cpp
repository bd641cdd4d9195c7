// The race report worked out from a recording: events give laps, finishes and knockouts; the
// recorded positions projected onto the route give distances round the track.
#include "report/race_report.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "replay/replay_file.h"
#include "report/route_progress.h"

namespace apex {
namespace {

/// At most this many points per speed trace or line: a lap of a few minutes keeps a point
/// every few ticks, finer than a chart shows.
constexpr size_t kMaxPoints = 1500;

/// What the events say of one racer, in recording order.
struct EventSummary {
  int startCrossTick = -1;  ///< the first crossing of the line from the grid
  int finishTick = -1, knockoutTick = -1;
  float finishSeconds = 0, knockoutSeconds = 0;
};

size_t Stride(size_t count) { return count > kMaxPoints ? (count + kMaxPoints - 1) / kMaxPoints : 1; }

Vector2 TopDown(const Vector3& p) { return {p.x, p.z}; }

/// The point `distance` metres along a closed polyline.
Vector3 PointAt(const std::vector<Vector3>& loop, float distance) {
  float walked = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    const Vector3& a = loop[i];
    const Vector3& b = loop[(i + 1) % loop.size()];
    float len = (b - a).magnitude();
    if (walked + len >= distance && len > 0) return a + (b - a) * ((distance - walked) / len);
    walked += len;
  }
  return loop.empty() ? Vector3::zero() : loop.front();
}

}  // namespace

std::string RaceReport::Ordinal(int position) {
  int tens = position % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    switch (position % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return std::to_string(position) + suffix;
}

bool RaceReport::HasLapChart() const { return racers.size() >= 2 && chartLaps >= 1; }

RaceReport RaceReport::Build(const ReplayFile& file, const std::vector<Vector3>& routeLoop,
                             float roadWidthMetres) {
  RaceReport report;
  report.track = file.setup.track;
  report.raceType = file.raceType;
  report.totalLaps = file.totalLaps;
  report.tickSeconds = file.tickSeconds > 0 ? file.tickSeconds : 0.02f;
  report.roadWidth = roadWidthMetres;
  const int count = file.racerCount();
  if (count == 0) return report;

  // Laps, finishes, knockouts and respawns from the events.
  std::vector<Racer> racers(static_cast<size_t>(count));
  std::vector<EventSummary> summary(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Racer& r = racers[static_cast<size_t>(i)];
    const ReplayFile::Racer& info = file.racers[static_cast<size_t>(i)];
    r.index = i;
    r.name = info.name;
    r.vehicle = info.vehicleName;
    r.player = info.player;
  }
  for (const ReplayFile::Event& e : file.events) {
    if (e.racer < 0 || e.racer >= count) continue;
    Racer& r = racers[static_cast<size_t>(e.racer)];
    EventSummary& s = summary[static_cast<size_t>(e.racer)];
    switch (e.type) {
      case ReplayFile::Event::Type::Lap:
        if (e.lap <= 0) {
          if (s.startCrossTick < 0) s.startCrossTick = e.tick;
        } else if (e.seconds > 0) {
          r.lapTimes.push_back(e.seconds);
          r.lapEndTicks.push_back(e.tick);
        }
        break;
      case ReplayFile::Event::Type::Finish:
        if (s.finishTick < 0) {
          s.finishTick = e.tick;
          s.finishSeconds = e.seconds;
        }
        break;
      case ReplayFile::Event::Type::KnockedOut:
        if (s.knockoutTick < 0) {
          s.knockoutTick = e.tick;
          s.knockoutSeconds = e.seconds;
        }
        break;
      case ReplayFile::Event::Type::Respawn:
        ++r.respawns;
        break;
    }
  }

  // Progress round the route of every racer at every tick, all measured from one start: a
  // racer whose grid slot lies before the route's first point starts a lap behind otherwise.
  RouteProgress route(routeLoop);
  report.routeLength = route.length();
  std::vector<std::vector<Vector3>> paths(static_cast<size_t>(count));
  std::vector<std::vector<float>> progress(static_cast<size_t>(count));
  int reference = -1;
  float referenceStart = 0;
  for (int i = 0; i < count; ++i) {
    const int frames = file.FrameCount(i);
    std::vector<Vector3>& path = paths[static_cast<size_t>(i)];
    path.reserve(static_cast<size_t>(frames));
    for (int t = 0; t < frames; ++t) path.push_back(file.GetFrame(i, t).position);
    std::vector<float>& p = progress[static_cast<size_t>(i)];
    p = route.Unwrapped(path);
    if (p.empty() || route.empty()) continue;
    if (reference < 0) {
      reference = i;
      referenceStart = p.front();
      continue;
    }
    float start = referenceStart + route.Wrap(p.front() - referenceStart);
    float shift = start - p.front();
    for (float& v : p) v += shift;
  }
  auto progressAt = [&](int racer, int tick) {
    const std::vector<float>& p = progress[static_cast<size_t>(racer)];
    if (p.empty()) return 0.0f;
    return p[static_cast<size_t>(std::clamp(tick, 0, static_cast<int>(p.size()) - 1))];
  };

  for (int i = 0; i < count; ++i) {
    Racer& r = racers[static_cast<size_t>(i)];
    const EventSummary& s = summary[static_cast<size_t>(i)];
    r.knockedOut = s.knockoutTick >= 0;
    r.finished = s.finishTick >= 0 && !r.knockedOut;
    r.totalSeconds = r.finished ? s.finishSeconds : (r.knockedOut ? s.knockoutSeconds : 0);
    for (size_t k = 0; k < r.lapTimes.size(); ++k)
      if (r.bestLap < 0 || r.lapTimes[k] < r.lapTimes[static_cast<size_t>(r.bestLap)])
        r.bestLap = static_cast<int>(k);
  }

  // Final standings: finishers by their finish, then racers still running by how far they got,
  // then those knocked out, the last one out first.
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  auto group = [&](int i) {
    const Racer& r = racers[static_cast<size_t>(i)];
    return r.finished ? 0 : (r.knockedOut ? 2 : 1);
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    int ga = group(a), gb = group(b);
    if (ga != gb) return ga < gb;
    const Racer& ra = racers[static_cast<size_t>(a)];
    const Racer& rb = racers[static_cast<size_t>(b)];
    const EventSummary& sa = summary[static_cast<size_t>(a)];
    const EventSummary& sb = summary[static_cast<size_t>(b)];
    if (ga == 0) {
      if (sa.finishTick != sb.finishTick) return sa.finishTick < sb.finishTick;
      return sa.finishSeconds < sb.finishSeconds;
    }
    if (ga == 2 && sa.knockoutTick != sb.knockoutTick) return sa.knockoutTick > sb.knockoutTick;
    if (ra.lapTimes.size() != rb.lapTimes.size()) return ra.lapTimes.size() > rb.lapTimes.size();
    int lastA = ga == 2 ? sa.knockoutTick : file.FrameCount(a) - 1;
    int lastB = gb == 2 ? sb.knockoutTick : file.FrameCount(b) - 1;
    return progressAt(a, lastA) > progressAt(b, lastB);
  });
  for (int k = 0; k < count; ++k) {
    Racer& r = racers[static_cast<size_t>(order[static_cast<size_t>(k)])];
    r.position = k + 1;
    report.racers.push_back(r);
  }
  for (int k = 0; k < count; ++k)
    if (report.racers[static_cast<size_t>(k)].player) report.player = k;

  // Positions at the start and at the end of each lap, among the racers that ended that lap.
  for (const Racer& r : report.racers)
    report.chartLaps = std::max(report.chartLaps, static_cast<int>(r.lapTimes.size()));
  report.lapPositions.assign(report.racers.size(),
                             std::vector<int>(static_cast<size_t>(report.chartLaps) + 1, 0));
  for (int lap = 0; lap <= report.chartLaps; ++lap) {
    std::vector<int> field;  // indexes into report.racers
    for (int k = 0; k < count; ++k) {
      const Racer& r = report.racers[static_cast<size_t>(k)];
      if (lap == 0 ? file.FrameCount(r.index) > 0 : static_cast<int>(r.lapTimes.size()) >= lap)
        field.push_back(k);
    }
    auto endTick = [&](int k) {
      return report.racers[static_cast<size_t>(k)].lapEndTicks[static_cast<size_t>(lap - 1)];
    };
    std::stable_sort(field.begin(), field.end(), [&](int a, int b) {
      const int ia = report.racers[static_cast<size_t>(a)].index;
      const int ib = report.racers[static_cast<size_t>(b)].index;
      if (lap == 0) return progressAt(ia, 0) > progressAt(ib, 0);
      if (endTick(a) != endTick(b)) return endTick(a) < endTick(b);
      return progressAt(ia, endTick(a)) > progressAt(ib, endTick(b));
    });
    for (size_t n = 0; n < field.size(); ++n)
      report.lapPositions[static_cast<size_t>(field[n])][static_cast<size_t>(lap)] =
          static_cast<int>(n) + 1;
  }

  // The fastest lap of the race.
  for (int k = 0; k < count; ++k) {
    const Racer& r = report.racers[static_cast<size_t>(k)];
    if (r.bestLap >= 0 &&
        (report.fastestRacer < 0 || r.bestLapSeconds() < report.fastestLapSeconds)) {
      report.fastestRacer = k;
      report.fastestLapSeconds = r.bestLapSeconds();
    }
  }

  // Where laps end: the route distance of the first lap end of anybody.
  for (const Racer& r : report.racers) {
    if (r.lapEndTicks.empty() || route.empty()) continue;
    float d = std::fmod(progressAt(r.index, r.lapEndTicks.front()), route.length());
    if (d < 0) d += route.length();
    report.startLine = TopDown(PointAt(route.points(), d));
    report.hasStartLine = true;
    break;
  }

  // The ticks of a racer's lap `lap` (from 1): from the end of the one before (or the first
  // crossing of the line, or the start) to its own end.
  auto lapTicks = [&](int k, int lap) {
    const Racer& r = report.racers[static_cast<size_t>(k)];
    int end = r.lapEndTicks[static_cast<size_t>(lap - 1)];
    int begin = lap >= 2 ? r.lapEndTicks[static_cast<size_t>(lap - 2)]
                         : std::max(summary[static_cast<size_t>(r.index)].startCrossTick, 0);
    return std::pair<int, int>{begin, end};
  };

  // Speed over the last complete lap: the player's, and the winner's (the runner-up's when
  // the player won).
  auto addTrace = [&](int k) {
    if (k < 0 || k >= count) return;
    const Racer& r = report.racers[static_cast<size_t>(k)];
    const int laps = static_cast<int>(r.lapTimes.size());
    const int frames = file.FrameCount(r.index);
    if (laps == 0 || frames == 0) return;
    auto [begin, end] = lapTicks(k, laps);
    end = std::min(end, frames - 1);
    if (end <= begin) return;
    Trace trace;
    trace.racer = k;
    trace.lap = laps;
    trace.lapSeconds = r.lapTimes.back();
    const float endProgress = progressAt(r.index, end);
    const float length = route.empty() ? endProgress - progressAt(r.index, begin) : route.length();
    const size_t stride = Stride(static_cast<size_t>(end - begin + 1));
    for (int t = begin; t <= end; t += static_cast<int>(stride)) {
      float x = length - (endProgress - progressAt(r.index, t));
      if (x < 0 || x > length + 1) continue;
      trace.points.push_back({x, file.GetFrame(r.index, t).speed() * kSpeedFactor});
    }
    if (trace.points.size() < 2) return;
    report.routeLength = std::max(report.routeLength, length);
    report.traces.push_back(std::move(trace));
  };
  if (report.player >= 0) addTrace(report.player);
  addTrace(report.player == 0 ? 1 : 0);

  // The player's line round the track: its last complete lap, or everything it drove.
  if (!route.empty()) {
    for (const Vector3& p : route.points()) report.route.push_back(TopDown(p));
    report.route.push_back(report.route.front());
  }
  if (report.player >= 0) {
    const Racer& r = report.racers[static_cast<size_t>(report.player)];
    const int frames = file.FrameCount(r.index);
    int begin = 0, end = frames - 1;
    if (!r.lapTimes.empty()) {
      auto ticks = lapTicks(report.player, static_cast<int>(r.lapTimes.size()));
      begin = ticks.first;
      end = std::min(ticks.second, frames - 1);
      report.playerLineLap = static_cast<int>(r.lapTimes.size());
    }
    if (end > begin) {
      const size_t stride = Stride(static_cast<size_t>(end - begin + 1));
      for (int t = begin; t <= end; t += static_cast<int>(stride)) {
        ReplayFile::Frame f = file.GetFrame(r.index, t);
        report.playerLine.push_back({TopDown(f.position), f.speed() * kSpeedFactor});
      }
    }
  }
  return report;
}

}  // namespace apex
