// The scene's sounds that no vehicle makes: the music playlist, the race cues, named extra
// sounds, positional one-shots and the master volume.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

/// One per scene that uses these sounds (race scenes, the menu); it does not survive scene loads.
/// Cues and named sounds play on the audio source of the manager's own object; the music plays
/// on a "Background Music" object made when it starts.
class SoundManager : public Component {
  APEX_COMPONENT(SoundManager)

 public:
  /// When the music starts: at Start, when the countdown begins, or at "GO!".
  enum class MusicStart { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };
  /// How the next track is chosen when one ends.
  enum class PlayMode { Order = 0, Random = 1 };

  /// The race's fixed cues; a cue left empty plays nothing.
  struct DefaultSounds {
    std::shared_ptr<AudioClip> countdownSound;
    std::shared_ptr<AudioClip> startRaceSound;
    std::shared_ptr<AudioClip> checkpointSound;
    std::shared_ptr<AudioClip> speedTrapSound;

    static void Reflect(RecordBuilder<DefaultSounds>& r);
  };

  /// A named extra sound (the menu's button click is "Button").
  struct AdditionalGameSounds {
    std::string soundName;
    std::shared_ptr<AudioClip> sound;

    static void Reflect(RecordBuilder<AdditionalGameSounds>& r);
  };

  /// The last sound manager created; null when the scene has none.
  static inline Ref<SoundManager> instance;

  DefaultSounds defaultSounds;
  std::vector<AdditionalGameSounds> additionalGameSounds;
  MusicStart musicStart = MusicStart::Immediate;
  PlayMode playMode = PlayMode::Order;
  float musicVolume = 0.25f;  ///< 0..1, applied to the music every frame
  std::vector<std::shared_ptr<AudioClip>> backgroundMusic;

  static void Reflect(TypeBuilder<SoundManager>& t);

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Makes the "Background Music" source and plays the first track (index 0, or a random one);
  /// nothing with an empty playlist. The source loops when the playlist has one track.
  void StartMusic();
  /// Plays the playlist's track `index` on the music source; an index outside the list is
  /// ignored.
  void PlayMusicTrack(int index);
  /// Plays a track other than the last one. With fewer than two tracks there is no other one:
  /// track 0 plays again.
  void NewRandomTrack();
  /// Sets the global listener volume to the stored "MasterVolume", or 1 when it is absent; 0
  /// while an advert is on screen (the advert's closing restores it).
  void SetVolume();
  /// Plays a race cue once, non-positional, over whatever the manager is playing.
  void PlayDefaultSound(std::shared_ptr<AudioClip> clip);
  /// Plays every named extra sound called `name` once: flat when `sound2D`, otherwise placed at
  /// the manager's position.
  void PlaySound(std::string_view name, bool sound2D);
  /// Plays every named extra sound called `name` once at a world position.
  void PlaySoundAtLocation(std::string_view name, const Vector3& location);
  /// A positional one-shot: a "One shot audio" object at `position` plays `clip` at `volume`,
  /// full within `minDistance`, and is destroyed after the clip's length.
  void PlayClip(const std::shared_ptr<AudioClip>& clip, const Vector3& position, float volume,
                float minDistance);

  /// The music source; null until the music starts.
  AudioSource* musicSource() const;
  /// The source cues and named sounds play on.
  AudioSource* cueSource() const;
  /// The playlist index of the track started last.
  int currentTrack() const { return lastIndex; }

 private:
  Ref<AudioSource> audioSource;
  Ref<AudioSource> bgmAudio;
  int trackIndex = 0;
  int lastIndex = 0;
};

}  // namespace apex

APEX_ENUM(apex::SoundManager::MusicStart, "Immediate", "BeforeCountdown", "AfterCountdown");
APEX_ENUM(apex::SoundManager::PlayMode, "Order", "Random");
