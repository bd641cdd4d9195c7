// A real sound manager whose cues and music can be counted: every cue and the one track are
// silent clips longer than a test runs, so each one started is still playing when counted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "platform/audio/audio_source.h"

namespace apex::testing {

class CountingSoundManager : public SoundManager {
  APEX_COMPONENT(CountingSoundManager)

 public:
  CountingSoundManager() {
    defaultSounds = {Silent("countdown"), Silent("start"), Silent("checkpoint"),
                     Silent("speedtrap")};
    backgroundMusic = {Silent("music")};
  }

  /// "Background Music" sources made so far in the running scene.
  static int musicStarts() {
    int n = 0;
    for (AudioSource* s : Object::FindObjectsOfType<AudioSource>())
      n += s->gameObject()->name == "Background Music";
    return n;
  }
  /// The cues started on the manager's source, in order.
  std::vector<std::shared_ptr<AudioClip>> played() const {
    std::vector<std::shared_ptr<AudioClip>> out;
    if (AudioSource* source = cueSource())
      for (const AudioSource::Playback& p : source->oneShots()) out.push_back(p.clip);
    return out;
  }

 private:
  static std::shared_ptr<AudioClip> Silent(const std::string& name) {
    return AudioClip::Create(name, std::vector<float>(8000 * 60), 1, 8000);
  }
};

}  // namespace apex::testing
