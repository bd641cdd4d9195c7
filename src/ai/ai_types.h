// Registers the route and opponent AI component types so content files can name them.
#pragma once

namespace apex {

void RegisterAiTypes();

}  // namespace apex
