// Registers the route and opponent AI component types so content files can name them.
#include "ai/ai_types.h"

#include "ai/brakezone.h"
#include "ai/keyboard_driver.h"
#include "ai/opponent_control.h"
#include "ai/path_creator.h"
#include "ai/progress_tracker.h"
#include "ai/route_surface.h"
#include "ai/waypoint_circuit.h"
#include "platform/core/type_info.h"

namespace apex {

void RegisterAiTypes() {
  TypeRegistry::Register<WaypointCircuit>();
  TypeRegistry::Register<ProgressTracker>();
  TypeRegistry::Register<Brakezone>();
  TypeRegistry::Register<PathCreator>();
  TypeRegistry::Register<OpponentControl>();
  TypeRegistry::Register<KeyboardDriver>();
  TypeRegistry::Register<RouteSurface>();
}

}  // namespace apex
