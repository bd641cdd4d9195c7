// The backend seam: what the audio system hands a mixer each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio/audio_clip.h"
#include "platform/core/vector3.h"

namespace apex {

/// One sound that should be heard now: a source's clip or one of its one-shots. The system has
/// already applied volume, mute and distance, so a backend only places and mixes it.
struct AudioVoice {
  uint64_t id = 0;  ///< new for every Play / PlayOneShot; a vanished id means "stop it"
  std::shared_ptr<AudioClip> clip;
  double time = 0;          ///< seconds into the clip the component's clock reads
  uint32_t seekSerial = 0;  ///< changes when playback jumps (time set by hand)
  float gain = 1;           ///< 0..1: volume x distance attenuation x mute
  float pitch = 1;          ///< playback rate, -3..3; negative plays backwards
  bool loop = false;
  bool paused = false;  ///< the source is paused, or the listener is
  bool spatial = false;
  /// Listener-local direction to the sound (x right, y up, z forward), for panning; only
  /// meaningful when `spatial`.
  Vector3 position;
};

struct AudioListenerState {
  float volume = 1;  ///< master gain, 0..1
  bool paused = false;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// "null", "OpenAL", "OpenAL loopback", for logs.
  virtual const char* name() const = 0;
  /// The voices to be heard this frame, in a fixed order; voices missing since the last call
  /// are stopped. Clips are valid for the call; a backend keeps its own reference if it needs one.
  virtual void Submit(std::span<const AudioVoice> voices, const AudioListenerState& listener) = 0;
};

}  // namespace apex
