// Which listener the scene hears through.
#include "platform/audio/audio_listener.h"

#include <algorithm>

#include "platform/core/debug.h"

namespace apex {

// Keeps enabled listeners in one shared list, in the order they were enabled, so the earliest one
// still alive is heard and the next takes over once it is disabled.
AudioListener* AudioListener::current() {
  for (const Ref<AudioListener>& l : _enabled)
    if (l) return l.get();
  return nullptr;
}

void AudioListener::OnEnable() {
  // Entries whose listener is gone go first, so the count below covers live ones.
  std::erase_if(_enabled, [](const Ref<AudioListener>& l) { return !l; });
  _enabled.push_back(Ref<AudioListener>(this));
  if (_enabled.size() > 1)
    Debug::LogWarning("There are " + std::to_string(_enabled.size()) +
                      " audio listeners in the scene. Please ensure there is always exactly one "
                      "audio listener in the scene.");
}

void AudioListener::OnDisable() {
  std::erase_if(_enabled, [this](const Ref<AudioListener>& l) { return !l || l.get() == this; });
}

}  // namespace apex
