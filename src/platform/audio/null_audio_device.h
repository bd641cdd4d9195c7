// A backend that plays nothing and keeps what it was given, for headless runs and tests.
#pragma once

#include <vector>

#include "platform/audio/audio_device.h"

namespace apex {

class NullAudioDevice : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
  void Submit(std::span<const AudioVoice> voices, const AudioListenerState& listener) override;

  /// The voices of the last frame (tests read gains and placement from them).
  const std::vector<AudioVoice>& voices() const { return _voices; }
  const AudioListenerState& listener() const { return _listener; }

 private:
  std::vector<AudioVoice> _voices;
  AudioListenerState _listener;
};

}  // namespace apex
