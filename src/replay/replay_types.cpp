// Registers the replay and ghost component types so content files can name them.
#include "replay/replay_types.h"

#include "platform/core/type_info.h"
#include "platform/ui/ui_methods.h"
#include "race/time_trial_config.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_manager.h"

namespace apex {

// Fills two registries in one call: component types go into TypeRegistry, while UIMethods ties
// text names to ReplayManager member functions. The names are plain strings the compiler doesn't
// check against the methods, so renaming a method here leaves its registered name as it was.
void RegisterReplayTypes() {
  TypeRegistry::Register<ReplayManager>();
  TypeRegistry::Register<GhostVehicle>();
  TypeRegistry::Register<TimeTrialConfig>();
  UIMethods::Register<ReplayManager>("ViewReplay", &ReplayManager::ViewReplay);
  UIMethods::Register<ReplayManager>("PauseReplay", &ReplayManager::PauseReplay);
  UIMethods::Register<ReplayManager>("AdjustPlaybackSpeed", &ReplayManager::AdjustPlaybackSpeed);
  UIMethods::Register<ReplayManager>("ExitReplay", &ReplayManager::ExitReplay);
  UIMethods::Register<ReplayManager>("RestartReplay", &ReplayManager::RestartReplay);
}

}  // namespace apex
