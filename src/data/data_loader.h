// Race preference loader as the race calls it; the full component comes with player data.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Copies the menu's stored race preferences into the race controller.
class DataLoader : public Component {
 public:
  /// Writes playerCar, playerName, totalLaps, totalRacers, aiDifficulty and _raceType of
  /// RaceManager::instance from the store.
  virtual void LoadRacePreferences() = 0;
};

}  // namespace apex
