// Registers the menu's component types and the operations its widgets bind to by name.
#pragma once

namespace apex {

void RegisterMenuTypes();

}  // namespace apex
