// The OpenAL Soft backend: one AL source per voice, buffers shared per clip, and a loopback
// mode that mixes into memory for tests.
#pragma once

#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/core/result.h"

namespace apex {

class OpenALAudioDevice : public AudioDevice {
 public:
  /// Opens the system's default output device.
  static Result<std::unique_ptr<OpenALAudioDevice>> Open();
  /// Makes the default output device the sound system's backend, or leaves it on the silent one
  /// when none opens (one info line says so). Returns true when a real device is in use.
  static bool UseDefault();
  /// Opens a device that plays nowhere: `RenderSamples` mixes into memory, as stereo float at
  /// `frequency` Hz. Needs the ALC_SOFT_loopback extension.
  static Result<std::unique_ptr<OpenALAudioDevice>> OpenLoopback(int frequency);
  ~OpenALAudioDevice() override;
  OpenALAudioDevice(const OpenALAudioDevice&) = delete;
  OpenALAudioDevice& operator=(const OpenALAudioDevice&) = delete;

  const char* name() const override;
  void Submit(std::span<const AudioVoice> voices, const AudioListenerState& listener) override;

  /// Loopback only: mixes the next `frames` frames into `out` (2 floats per frame, left then
  /// right). False on a device that plays to speakers.
  bool RenderSamples(float* out, int frames);
  /// Voices that hold an AL source now.
  int activeVoices() const;

 private:
  struct Impl;
  explicit OpenALAudioDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace apex
