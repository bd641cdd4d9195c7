// A sound emitter on a scene object: one clip played, paused or looped, plus fire-and-forget
// one-shots, with its own playback clock so every backend reports the same states.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/clamped_float.h"
#include "platform/core/component.h"

namespace apex {

/// How a 3-D sound fades between `minDistance` and `maxDistance`.
enum class AudioRolloffMode {
  Logarithmic,  ///< minDistance / distance: full inside minDistance, stops falling at maxDistance
  Linear,       ///< from full at minDistance to silent at maxDistance
};

class AudioSource : public Component {
  APEX_COMPONENT(AudioSource)

 public:
  AudioSource() = default;
  /// Copies the settings; a copy starts silent (it plays on enable when `playOnAwake`).
  AudioSource(const AudioSource& other);

  std::shared_ptr<AudioClip> clip;
  /// Silences the source while its clock keeps running.
  bool mute = false;
  /// Plays `clip` whenever the component becomes enabled on an active object.
  bool playOnAwake = true;
  bool loop = false;
  ClampedFloat<0, 1> volume = 1;
  /// Playback rate, -3..3: 2 plays twice as fast and an octave higher; negative plays backwards.
  ClampedFloat<-3, 3> pitch = 1;
  /// 0 = plain 2-D sound, 1 = fully placed in the world (panned and faded by distance).
  ClampedFloat<0, 1> spatialBlend = 0;
  /// World units within which a 3-D sound plays at full volume.
  float minDistance = 1;
  /// World units beyond which a 3-D sound fades no further (Logarithmic) or is silent (Linear).
  float maxDistance = 500;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

  static void Reflect(TypeBuilder<AudioSource>& t);

  /// Starts `clip` from the beginning (from the end when pitch is negative); restarts it when
  /// already playing. Nothing happens without a clip; a warning when the source is disabled,
  /// inactive or on a template.
  void Play();
  /// Stops the clip and every one-shot of this source.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `oneShot` once over whatever this source plays, at volume x `volumeScale` (0..1).
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);

  /// True while the clip or a one-shot is audible-or-muted and not paused; false once a
  /// non-looping clip has run out, after Stop or Pause, or once `clip` was replaced.
  bool isPlaying() const;
  /// Seconds into the playing clip (0 when stopped).
  float time() const;
  /// Jumps within the playing (or paused) clip; clamped to the clip's length.
  void SetTime(float seconds);

  /// Plays `clip` once at `position`, at `volumeScale` (0..1), from a temporary fully 3-D object
  /// "One shot audio" that destroys itself when the sound ends. Returns its source, or null
  /// without a clip.
  static AudioSource* PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip,
                                      const Vector3& position, float volumeScale = 1);

  /// The share of volume left after distance fading, 0..1, for a 3-D sound `distance` away.
  float Attenuation(float distance) const;

  void OnEnable() override;
  void OnDisable() override;

  // Driven by the audio system once per frame.
  /// Advances the clocks by `seconds` of real time (scaled by pitch) and ends what ran out.
  void AdvancePlayback(double seconds);
  /// Anything playing or paused, i.e. the system must keep visiting this source.
  bool hasPlayback() const { return _playing || !_oneShots.empty(); }
  struct Playback {
    std::shared_ptr<AudioClip> clip;
    double time = 0;
    float volumeScale = 1;
    uint64_t voiceId = 0;
    uint32_t seekSerial = 0;
  };
  const Playback& mainPlayback() const { return _main; }
  const std::vector<Playback>& oneShots() const { return _oneShots; }
  bool paused() const { return _paused; }

 private:
  friend class AudioSystem;
  /// Ends the clip when `clip` was swapped for another one while it played.
  bool ClipReplaced() const { return _playing && clip != _main.clip; }
  void Register();
  /// Only a source on an active object of a running scene plays; others say so and stay quiet.
  bool CanPlay() const;

  Playback _main;
  std::vector<Playback> _oneShots;
  bool _playing = false;
  bool _paused = false;
  bool _registered = false;       ///< listed in the audio system's active sources
  bool _destroyWhenDone = false;  ///< a PlayClipAtPoint object
};

}  // namespace apex

APEX_ENUM(apex::AudioRolloffMode, "Logarithmic", "Linear");
