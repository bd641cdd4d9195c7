// Registration of the player-data component types.
#include "data/data_types.h"

#include "data/data_loader.h"
#include "data/menu_track_info.h"
#include "data/menu_vehicle_info.h"
#include "data/player_data.h"

namespace apex {

void RegisterDataTypes() {
  TypeRegistry::Register<DataLoader>();
  TypeRegistry::Register<PlayerData>();
  TypeRegistry::Register<MenuVehicleInfo>();
  TypeRegistry::Register<MenuTrackInfo>();
}

}  // namespace apex
