// Makes the audio components loadable by name from content files.
#pragma once

namespace apex {

/// Registers AudioSource and AudioListener with the type registry.
void RegisterAudioTypes();

}  // namespace apex
