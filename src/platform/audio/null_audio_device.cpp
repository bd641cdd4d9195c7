// The silent backend: it only remembers the last frame.
#include "platform/audio/null_audio_device.h"

namespace apex {

void NullAudioDevice::Submit(std::span<const AudioVoice> voices,
                             const AudioListenerState& listener) {
  _voices.assign(voices.begin(), voices.end());  // keeps its capacity from frame to frame
  _listener = listener;
}

}  // namespace apex
