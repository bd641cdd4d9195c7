// Registers the player input component types for content files.
#pragma once

namespace apex {

void RegisterPlayerInputTypes();

}  // namespace apex
