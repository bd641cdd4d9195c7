// The vehicles and tracks the content folders offer the menu: player vehicles with what their
// MenuVehicleInfo says, track scenes with what their MenuTrackInfo says, showroom models and
// track pictures.
#pragma once

#include <string>
#include <vector>

#include "menu/menu_manager.h"

namespace apex {

class MenuCatalog {
 public:
  /// The player vehicles (resources/PlayerVehicles/) whose resource name is not in `known`:
  /// bundled ones first, then the user folder's, each group by price, then name. A vehicle
  /// without a MenuVehicleInfo is free and owned, with middle stats. A resource that fails to
  /// load is left out (its error is logged).
  static std::vector<MenuManager::MenuVehicle> ContentVehicles(
      const std::vector<std::string>& known);
  /// The track scenes (scenes with a RaceManager) not in `known` (scene names), ordered as the
  /// vehicles. A track without a MenuTrackInfo is free and owned; one whose info is wrong is
  /// left out with the error logged.
  static std::vector<MenuManager::MenuTrack> ContentTracks(const std::vector<std::string>& known);
  /// Builds the showroom model of `entry` from its resource under `parent` and gives the entry
  /// the model's own body and rim materials; false (logged) when the resource does not load.
  static bool BuildModel(MenuManager::MenuVehicle& entry, Transform* parent);
  /// Gives a track without a picture one drawn from its scene's route, and one without a length
  /// the route's measured length.
  static void CompleteTrack(MenuManager::MenuTrack& entry);
  /// Size of the drawn pictures, pixels a side.
  static constexpr int kPictureSize = 512;
};

}  // namespace apex
