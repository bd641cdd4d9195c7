// Registers the sound component types for content files.
#pragma once

namespace apex {

void RegisterSoundTypes();

}  // namespace apex
