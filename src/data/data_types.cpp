// Registration of the player-data component types.
#include "data/data_types.h"

#include "data/data_loader.h"
#include "data/player_data.h"

namespace apex {

void RegisterDataTypes() {
  TypeRegistry::Register<DataLoader>();
  TypeRegistry::Register<PlayerData>();
}

}  // namespace apex
