// Runs every playing AudioSource's clock once per frame and hands the audible voices, placed
// around the listener, to the current backend.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/core/ref.h"
#include "platform/core/runtime.h"

namespace apex {

class AudioSource;
class AudioListener;

class AudioSystem : public FrameListener {
 public:
  /// The one system; made on first use (the first Play), when it joins the frame loop with the
  /// null backend.
  static AudioSystem& Get();
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// Replaces the backend; null means the silent one. Voices move over on the next frame.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *_device; }
  /// A backend that makes sound (not the silent one) is in use.
  bool audible() const;

  /// Step 7 of the frame: advance clocks by the frame's real time, then submit.
  void EndFrame() override;

  /// A fresh playback id (ids are never reused, so a backend can tell new sounds apart).
  uint64_t NextVoiceId() { return ++_lastVoiceId; }
  void AddSource(AudioSource& source);

 private:
  AudioSystem();
  void CollectVoices(AudioSource& source, const AudioListener* listener);

  std::unique_ptr<AudioDevice> _device;
  std::vector<Ref<AudioSource>> _sources;  ///< with playback, in the order they started
  std::vector<AudioVoice> _voices;         ///< rebuilt each frame, capacity kept
  uint64_t _lastVoiceId = 0;
};

}  // namespace apex
