// Registers the sound component types for content files.
#include "audio/sound_types.h"

#include "audio/add_audioliistener.h"
#include "audio/sound_manager.h"

namespace apex {

void RegisterSoundTypes() {
  TypeRegistry::Register<SoundManager>();
  TypeRegistry::Register<AddAudioliistener>();
}

}  // namespace apex
