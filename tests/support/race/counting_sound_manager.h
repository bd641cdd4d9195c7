// Test double of the sound manager: records music starts, volume resets and cues played.
#pragma once

#include <memory>
#include <vector>

#include "audio/sound_manager.h"

namespace apex::testing {

class FakeSoundManager : public SoundManager {
  APEX_COMPONENT(FakeSoundManager)

 public:
  int musicStarts = 0;
  int volumeResets = 0;
  std::vector<std::shared_ptr<AudioClip>> played;

  void Awake() override { instance = this; }
  void StartMusic() override { ++musicStarts; }
  void SetVolume() override { ++volumeResets; }
  void PlayDefaultSound(std::shared_ptr<AudioClip> clip) override { played.push_back(clip); }
};

}  // namespace apex::testing
