// Registers the route and opponent AI component types so content files can name them.
#include "ai/ai_types.h"

#include "ai/waypoint_circuit.h"
#include "platform/core/type_info.h"

namespace apex {

void RegisterAiTypes() { TypeRegistry::Register<WaypointCircuit>(); }

}  // namespace apex
