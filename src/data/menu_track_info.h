// What the menu shows and sells of a track, kept in the track's scene: its name, length,
// picture, price, first-run ownership and the race settings the menu starts it with.
#pragma once

#include <memory>
#include <string>

#include "ai/opponent_control.h"
#include "platform/core/component.h"
#include "platform/render/texture2d.h"
#include "race/race_manager.h"

namespace apex {

/// Read by the menu from the scene file without building the scene; does nothing in a race.
class MenuTrackInfo : public Component {
  APEX_COMPONENT(MenuTrackInfo)

 public:
  /// Shown in the menu and the store key of the track's unlock flag; empty takes the scene name.
  std::string name;
  /// Shown as written; empty shows the route's length measured by the menu.
  std::string trackLength;
  /// The track's picture; empty has the menu draw the route as seen from above.
  std::shared_ptr<Texture2D> image;
  RaceManager::RaceType raceType = RaceManager::RaceType::Circuit;
  OpponentControl::AiDifficulty aiDifficulty = OpponentControl::AiDifficulty::Meduim;
  int laps = 3;
  int aiCount = 4;  ///< opponents
  int price = 0;
  bool unlocked = false;  ///< owned from the first run

  static void Reflect(TypeBuilder<MenuTrackInfo>& t) {
    t.Field("name", &MenuTrackInfo::name)
        .Field("trackLength", &MenuTrackInfo::trackLength)
        .Field("image", &MenuTrackInfo::image)
        .Field("raceType", &MenuTrackInfo::raceType)
        .Field("aiDifficulty", &MenuTrackInfo::aiDifficulty)
        .Field("laps", &MenuTrackInfo::laps)
        .Field("aiCount", &MenuTrackInfo::aiCount)
        .Field("price", &MenuTrackInfo::price)
        .Field("unlocked", &MenuTrackInfo::unlocked);
  }
};

}  // namespace apex
