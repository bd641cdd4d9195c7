// Copies the race preferences the menu stored into the race controller when a race scene starts.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace apex {

class DataLoader : public Component {
  APEX_COMPONENT(DataLoader)

 public:
  /// Resource path prefix of the player vehicle templates.
  std::string ResourceFolder = "PlayerVehicles/";

  static void Reflect(TypeBuilder<DataLoader>& t) {
    t.Field("ResourceFolder", &DataLoader::ResourceFolder);
  }

  /// Writes playerCar, playerName, totalLaps, totalRacers, aiDifficulty and _raceType of
  /// RaceManager::instance from the store, each only when its key is present.
  virtual void LoadRacePreferences();

  /// True for a stored vehicle name that may become part of a resource path: not empty, no
  /// "/", "\", "..", NUL or leading "/" (the stored value is outside input).
  static bool IsPlainName(std::string_view name);
};

}  // namespace apex
