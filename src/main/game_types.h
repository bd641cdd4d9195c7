// Registers every game component type with the type registry, so content files can name them.
#pragma once

namespace apex {

void RegisterGameTypes();

}  // namespace apex
