// Music and race cues as the race calls them; the full component comes with the audio.
#pragma once

#include <memory>

#include "platform/core/component.h"

namespace apex {

class AudioClip;

/// Background music, the race's fixed cues and the master volume.
class SoundManager : public Component {
 public:
  enum class MusicStart { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };

  /// The race's fixed cues.
  struct DefaultSounds {
    std::shared_ptr<AudioClip> countdownSound;
    std::shared_ptr<AudioClip> startRaceSound;
    std::shared_ptr<AudioClip> checkpointSound;
    std::shared_ptr<AudioClip> speedTrapSound;
  };

  /// The last sound manager created; null when the scene has none.
  static inline Ref<SoundManager> instance;

  DefaultSounds defaultSounds;
  MusicStart musicStart = MusicStart::Immediate;

  /// Starts the background music playlist.
  virtual void StartMusic() = 0;
  /// Sets the global listener volume to the stored "MasterVolume", or 1 when it is absent.
  virtual void SetVolume() = 0;
  /// Plays one of the race cues (an empty clip plays nothing).
  virtual void PlayDefaultSound(std::shared_ptr<AudioClip> clip) = 0;
};

}  // namespace apex
