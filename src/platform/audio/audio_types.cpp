// Registration of the audio component types.
#include "platform/audio/audio_types.h"

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"

namespace apex {

void RegisterAudioTypes() {
  TypeRegistry::Register<AudioSource>();
  TypeRegistry::Register<AudioListener>();
}

}  // namespace apex
