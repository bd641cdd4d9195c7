// Registers the race HUD component types and the HUD methods buttons can be bound to.
#pragma once

namespace apex {

/// Also registers the UI widget types the HUD's content is made of.
void RegisterHudTypes();

}  // namespace apex
