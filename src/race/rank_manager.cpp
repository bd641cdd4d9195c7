// Keeps every racer's live position and writes it into its statistics twice a second.
#include "race/rank_manager.h"

#include <algorithm>

#include "ai/progress_tracker.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex {

// Keeps the standings as one table, with the racers still in the race on top and knocked-out
// racers frozen below. Update refills the active rows from racerStats and sorts them through
// Compare, and the repeating SetCarRank turns row positions into Statistics::rank, which feeds
// back into the sort key as a tie-break. RefreshRacerCount fills racerStats and sets
// currentRacers, the boundary between the two blocks, so racers must be counted by it before they
// can get a rank.
int RankManager::Ranker::Compare(const Ranker& x, const Ranker& y) {
  bool speedTrap =
      RaceManager::instance && RaceManager::instance->_raceType == RaceManager::RaceType::SpeedTrap;
  float a = speedTrap ? x.speedRecord : x.raceCompletion;
  float b = speedTrap ? y.speedRecord : y.raceCompletion;
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

void RankManager::Awake() { instance = this; }

void RankManager::Start() {
  InvokeRepeating([this] { SetCarRank(); }, 0.1f, 0.5f);
}

void RankManager::RefreshRacerCount() {
  std::vector<Statistics*> racers = FindObjectsOfType<Statistics>();
  totalRacers = static_cast<int>(racers.size());
  // Taken before currentRacers is overwritten below, because it marks where the active rows end in
  // the old table.
  const size_t activeBefore =
      std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size());

  // Rows of racers knocked out since the last count, frozen at the values they had.
  std::vector<Ranker> newlyOut;
  for (Statistics* racer : racers) {
    Ref<ProgressTracker> tracker = racer->GetComponent<ProgressTracker>();
    auto listed = std::find(racerStats.begin(), racerStats.end(), tracker);
    if (racer->knockedOut) {
      // A racer moved out by an earlier count is no longer listed; its frozen row is carried over
      // further down.
      if (listed == racerStats.end()) continue;
      racerStats.erase(listed);
      Ranker frozen;
      frozen.racer = racer->gameObject();
      frozen.raceCompletion = tracker ? tracker->raceCompletion : 0;
      frozen.speedRecord = racer->speedRecord;
      // The existing row wins over the tracker's raw values, since its completion already includes
      // the rank tie-break.
      for (size_t row = 0; row < activeBefore; ++row)
        if (racerRanks[row].racer.get() == racer->gameObject()) frozen = racerRanks[row];
      newlyOut.push_back(frozen);
    } else if (tracker && listed == racerStats.end()) {
      racerStats.push_back(tracker);
    }
  }
  currentRacers = static_cast<int>(racerStats.size());

  if (!newlyOut.empty()) {
    // The active rows are rewritten every frame; only the knocked-out block needs keeping:
    // newest knockout first, then the earlier ones in their order.
    std::vector<Ranker> rebuilt;
    rebuilt.reserve(racerRanks.size() + newlyOut.size());
    for (size_t row = 0; row < activeBefore; ++row) {
      SceneObject* racer = racerRanks[row].racer.get();
      bool out = std::any_of(newlyOut.begin(), newlyOut.end(),
                             [&](const Ranker& r) { return r.racer.get() == racer; });
      if (!out) rebuilt.push_back(racerRanks[row]);
    }
    // Trims or pads the active block to currentRacers rows, so the knocked-out block starts at
    // that index: with four racers and one newly out, rows 0 to 2 stay active and row 3 is frozen.
    rebuilt.resize(static_cast<size_t>(currentRacers));
    rebuilt.insert(rebuilt.end(), newlyOut.begin(), newlyOut.end());
    for (size_t row = activeBefore; row < racerRanks.size(); ++row)
      if (racerRanks[row].racer) rebuilt.push_back(racerRanks[row]);
    racerRanks = std::move(rebuilt);
  }
  racerRanks.resize(static_cast<size_t>(totalRacers));
}

void RankManager::Update() {
  const size_t active = std::min(static_cast<size_t>(std::max(currentRacers, 0)),
                                 std::min(racerStats.size(), racerRanks.size()));
  // A replay takes every racer off: the standings then hold as they were when it started.
  bool anyRacing = false;
  for (size_t row = 0; row < active && !anyRacing; ++row) {
    const ProgressTracker* tracker = racerStats[row].get();
    // A missing tracker or missing statistics counts as racing, so the standings hold only when
    // every active racer is taken off.
    const Statistics* stats = tracker ? tracker->_statistics.get() : nullptr;
    anyRacing = !stats || !stats->takenOff;
  }
  if (active > 0 && !anyRacing) return;
  for (size_t row = 0; row < active; ++row) {
    ProgressTracker* tracker = racerStats[row].get();
    if (!tracker) continue;
    Ranker& r = racerRanks[row];
    const Statistics* stats = tracker->_statistics.get();
    r.racer = tracker->gameObject();
    // At 50 percent, rank 1 gives 49.9999 and rank 2 gives 49.9998, so the leader stays ahead on a
    // tie.
    r.raceCompletion =
        tracker->raceCompletion - (stats ? static_cast<float>(stats->rank) : 0) / 10000;
    r.speedRecord = stats ? stats->speedRecord : 0;
  }
  // Stable insertion sort ascending, then reversed so the highest key comes first. Only the
  // active rows take part: knocked-out rows stay frozen below them.
  for (size_t k = 1; k < active; ++k) {
    Ranker moving = racerRanks[k];
    size_t at = k;
    // The strict comparison leaves equal keys in racerStats order; the reversal afterwards puts
    // the later one first.
    while (at > 0 && Ranker::Compare(racerRanks[at - 1], moving) > 0) {
      racerRanks[at] = racerRanks[at - 1];
      --at;
    }
    racerRanks[at] = moving;
  }
  std::reverse(racerRanks.begin(), racerRanks.begin() + static_cast<std::ptrdiff_t>(active));
}

void RankManager::SetCarRank() {
  RaceManager* race = RaceManager::instance;
  bool drift = race && race->_raceType == RaceManager::RaceType::Drift;
  const size_t active =
      std::min(static_cast<size_t>(std::max(currentRacers, 0)), racerRanks.size());
  for (size_t row = 0; row < active; ++row) {
    SceneObject* racer = racerRanks[row].racer.get();
    Statistics* stats = racer ? racer->GetComponent<Statistics>() : nullptr;
    if (!stats) continue;
    if (!drift) {
      stats->rank = static_cast<int>(row) + 1;
      continue;
    }
    const DriftPointController* scorer = racer->GetComponent<DriftPointController>();
    float points = scorer ? scorer->totalDriftPoints : 0;
    // Medals depend on points alone, so several racers can share a rank. The highest threshold is
    // tested first: with the defaults, 7000 points miss gold at 10000 but reach silver at 5000,
    // giving rank 2.
    if (points >= race->goldDriftPoints) {
      stats->rank = 1;
    } else if (points >= race->silverDriftPoints) {
      stats->rank = 2;
    } else if (points >= race->bronzeDriftPoints) {
      stats->rank = 3;
    } else {
      stats->rank = 4;
    }
  }
}

}  // namespace apex
