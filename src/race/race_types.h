// Registers the race control component types so content files can name them.
#pragma once

namespace apex {

void RegisterRaceTypes();

}  // namespace apex
