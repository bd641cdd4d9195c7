// Registers the race control component types so content files can name them.
#include "race/race_types.h"

#include "ai/ai_types.h"
#include "platform/core/type_info.h"
#include "race/checkpoint.h"
#include "race/checkpoint_container.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "race/statistics.h"

namespace apex {

// Registers the race components with the type registry after calling RegisterAiTypes, so one call
// covers both sets.
void RegisterRaceTypes() {
  RegisterAiTypes();
  // A new race component needs its own line here, as the list is written out by hand and nothing
  // adds to it.
  TypeRegistry::Register<RaceManager>();
  TypeRegistry::Register<Statistics>();
  TypeRegistry::Register<Checkpoint>();
  TypeRegistry::Register<CheckpointContainer>();
  TypeRegistry::Register<SpawnpointContainer>();
  TypeRegistry::Register<RankManager>();
  TypeRegistry::Register<DriftPointController>();
}

}  // namespace apex
