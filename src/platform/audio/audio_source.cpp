// Playback state of a source: play, pause, stop, one-shots and the clocks they run on.
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/core/debug.h"

namespace apex {
namespace {

// A source keeps at most this many one-shots; a new one beyond it replaces the oldest, so a
// component firing crash sounds every frame cannot pile up voices without bound.
constexpr size_t kMaxOneShots = 16;

// Works from the frame count, so a compressed clip is not decoded: 66150 frames at 44100 Hz give
// 1.5 s.
double ClipLength(const std::shared_ptr<AudioClip>& c) {
  return c ? static_cast<double>(c->frameCount()) / c->frequency() : 0.0;
}

// Moves a clock by `delta` seconds; false once a non-looping clip has run off either end.
bool AdvanceClock(double& time, double delta, double length, bool looping) {
  // An empty clip ends at once even when looping, which also keeps the fmod below from dividing by
  // zero.
  if (length <= 0) return false;
  if (delta == 0) return true;  // pitch 0 holds the sound where it is
  time += delta;
  if (time >= 0 && time < length) return true;
  if (!looping) return false;
  // The remainder keeps the overshoot and its sign: with length 2, time 5 becomes 1, and -0.5
  // stays -0.5 until the next line lifts it to 1.5.
  time = std::fmod(time, length);
  if (time < 0) time += length;
  return true;
}

}  // namespace

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("loop", &AudioSource::loop)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("rolloffMode", &AudioSource::rolloffMode);
}

// Playback state keeps its defaults; a copied `_registered` would stop the copy from ever joining
// the audio system's list.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      mute(other.mute),
      playOnAwake(other.playOnAwake),
      loop(other.loop),
      volume(other.volume),
      pitch(other.pitch),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      rolloffMode(other.rolloffMode) {}

// The flag prevents a second list entry, which would advance the clocks twice a frame.
// AudioSystem::EndFrame clears it when it drops the source.
void AudioSource::Register() {
  if (_registered) return;
  _registered = true;
  AudioSystem::Get().AddSource(*this);
}

bool AudioSource::CanPlay() const {
  if (isActiveAndEnabled()) return true;
  Debug::LogWarning("AudioSource on " + name() +
                    ": cannot play while the source is disabled or its object inactive");
  return false;
}

void AudioSource::Play() {
  if (!clip || !CanPlay()) return;
  // Held apart from the public field, so ClipReplaced can notice a swap during playback.
  _main.clip = clip;
  _main.time = pitch < 0 ? ClipLength(clip) : 0.0;
  _main.volumeScale = 1;
  // With a new id, a restart reaches the backend as a new voice and the old one is stopped.
  _main.voiceId = AudioSystem::Get().NextVoiceId();
  ++_main.seekSerial;
  _playing = true;
  _paused = false;
  Register();
}

// `_registered` stays set, since the system still lists this source until its next EndFrame; a
// Play before then reuses that entry.
void AudioSource::Stop() {
  _playing = false;
  _paused = false;
  _main.clip.reset();
  _main.time = 0;
  _oneShots.clear();
}

void AudioSource::Pause() {
  if (hasPlayback()) _paused = true;
}

void AudioSource::UnPause() { _paused = false; }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot || !CanPlay()) return;
  if (_oneShots.size() >= kMaxOneShots) _oneShots.erase(_oneShots.begin());
  Playback p;
  p.clip = oneShot;
  p.time = pitch < 0 ? ClipLength(oneShot) : 0.0;
  p.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, std::min(1.0f, volumeScale)) : 0;
  p.voiceId = AudioSystem::Get().NextVoiceId();
  _oneShots.push_back(std::move(p));
  // The pause flag is shared, so a one-shot also resumes a paused main clip.
  _paused = false;
  Register();
}

bool AudioSource::isPlaying() const {
  if (_paused) return false;
  return (_playing && !ClipReplaced()) || !_oneShots.empty();
}

float AudioSource::time() const { return _playing ? static_cast<float>(_main.time) : 0.0f; }

void AudioSource::SetTime(float seconds) {
  if (!_playing || !std::isfinite(seconds)) return;
  double length = ClipLength(_main.clip);
  _main.time = std::max(0.0, std::min(length, static_cast<double>(seconds)));
  // The voice id stays the same, so this change is what tells the backend to jump.
  ++_main.seekSerial;
}

AudioSource* AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& oneShot,
                                          const Vector3& position, float volumeScale) {
  if (!oneShot) return nullptr;
  SceneObject* object = SceneObject::Create("One shot audio");
  object->transform()->SetPosition(position);
  AudioSource* source = object->AddComponent<AudioSource>();
  source->clip = oneShot;
  source->spatialBlend = 1;
  source->volume = volumeScale;
  source->_destroyWhenDone = true;
  source->Play();
  return source;
}

float AudioSource::Attenuation(float distance) const {
  float lo = std::max(0.0f, minDistance);
  float hi = std::max(lo, maxDistance);
  float d = std::max(lo, std::min(hi, distance));
  if (rolloffMode == AudioRolloffMode::Linear) {
    // An empty range would divide by zero, so it becomes a hard edge at `lo`.
    if (hi <= lo) return distance <= lo ? 1.0f : 0.0f;
    return 1.0f - (d - lo) / (hi - lo);
  }
  // Reached only when minDistance is 0 or less and the sound is at the listener; avoids 0 / 0.
  if (d <= 0) return 1.0f;
  return std::min(1.0f, lo / d);
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::AdvancePlayback(double seconds) {
  // Comes before the pause check, so a swapped clip ends even while paused; one-shots carry on.
  if (ClipReplaced()) {
    _playing = false;
    _main.clip.reset();
    _main.time = 0;
  }
  if (_paused || AudioListener::pause) return;
  double delta = seconds * static_cast<double>(pitch.value());
  if (_playing && !AdvanceClock(_main.time, delta, ClipLength(_main.clip), loop)) {
    _playing = false;
    _main.clip.reset();
    _main.time = 0;
  }
  // Survivors are packed forward in start order, so the front stays the oldest, the one
  // PlayOneShot evicts when full.
  size_t kept = 0;
  for (size_t i = 0; i < _oneShots.size(); ++i) {
    Playback& p = _oneShots[i];
    if (!AdvanceClock(p.time, delta, ClipLength(p.clip), false)) continue;
    if (kept != i) _oneShots[kept] = std::move(p);
    ++kept;
  }
  _oneShots.resize(kept);
  if (!hasPlayback()) _paused = false;
}

}  // namespace apex
