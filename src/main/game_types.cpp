// The registration functions of every game library, in one place for the program and tests.
#include "main/game_types.h"

#include "ads/ads_types.h"
#include "audio/sound_types.h"
#include "camera/camera_types.h"
#include "data/data_types.h"
#include "hud/hud_types.h"
#include "input/player_input_types.h"
#include "menu/menu_types.h"
#include "platform/car_physics/car_physics_types.h"
#include "race/race_types.h"
#include "replay/replay_types.h"
#include "report/report_types.h"
#include "vehicle/vehicle_types.h"
#include "world/world_types.h"

namespace apex {

void RegisterGameTypes() {
  RegisterRaceTypes();
  RegisterDataTypes();
  RegisterWorldTypes();
  RegisterVehicleTypes();
  RegisterCarPhysicsTypes();
  RegisterPlayerInputTypes();
  RegisterCameraTypes();
  RegisterHudTypes();
  RegisterReplayTypes();
  RegisterMenuTypes();
  RegisterSoundTypes();
  RegisterAdsTypes();
  RegisterReportTypes();
}

}  // namespace apex
