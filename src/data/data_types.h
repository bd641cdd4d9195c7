// Registers the player-data component types with the type registry, for content files.
#pragma once

namespace apex {

void RegisterDataTypes();

}  // namespace apex
