// The per-frame audio pass: clocks, self-destroying one-shot objects, placement and submit.
#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/component.h"
#include "platform/core/debug.h"
#include "platform/core/presentation.h"
#include "platform/core/time.h"

namespace apex {

AudioSystem& AudioSystem::Get() {
  static AudioSystem system;
  return system;
}

AudioSystem::AudioSystem() : _device(std::make_unique<NullAudioDevice>()) {
  // Room for the sounds of a large field, so a race adds sources without growing the lists.
  _sources.reserve(256);
  _voices.reserve(256);
  Runtime::Get().AddFrameListener(this);
}

AudioSystem::~AudioSystem() {
  // The runtime outlives this object (it was made first), so it can still be told.
  Runtime::Get().RemoveFrameListener(this);
  _voices.clear();
  _sources.clear();
  _device.reset();
}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
  // The old backend hears "no voices" first, so it lets go of its clips before it closes.
  _device->Submit({}, AudioListenerState{});
  _device = device ? std::move(device) : std::make_unique<NullAudioDevice>();
}

bool AudioSystem::audible() const {
  return dynamic_cast<const NullAudioDevice*>(_device.get()) == nullptr;
}

void AudioSystem::AddSource(AudioSource& source) { _sources.emplace_back(&source); }

void AudioSystem::EndFrame() {
  double seconds = Time::unscaledDeltaTime;
  AudioListener* listener = AudioListener::current();
  _voices.clear();
  size_t kept = 0;
  for (size_t i = 0; i < _sources.size(); ++i) {
    AudioSource* source = _sources[i].get();
    if (!source) continue;
    source->AdvancePlayback(seconds);
    if (!source->hasPlayback()) {
      source->_registered = false;
      if (source->_destroyWhenDone) {
        source->_destroyWhenDone = false;
        Object::Destroy(source->gameObject());
      }
      continue;
    }
    // Headless, the clocks and states run on but nothing is placed or mixed.
    if (Presentation::enabled) CollectVoices(*source, listener);
    _sources[kept++] = _sources[i];
  }
  _sources.resize(kept);
  if (!Presentation::enabled) return;
  AudioListenerState state;
  state.volume = std::max(0.0f, std::min(1.0f, AudioListener::volume));
  if (!(state.volume == state.volume)) state.volume = 0;
  state.paused = AudioListener::pause;
  _device->Submit(_voices, state);
}

void AudioSystem::CollectVoices(AudioSource& source, const AudioListener* listener) {
  float blend = source.spatialBlend;
  Vector3 local;
  float attenuation = 1;
  if (blend > 0) {
    Vector3 at = source.transform()->position();
    if (listener) {
      Transform* ears = listener->transform();
      local = ears->InverseTransformDirection(at - ears->position());
    } else {
      local = at;
    }
    attenuation = source.Attenuation(local.magnitude());
  }
  // A partly 3-D sound fades only by its 3-D share.
  float gain = source.mute ? 0.0f : source.volume * (1 - blend + blend * attenuation);
  bool paused = source.paused() || AudioListener::pause;
  auto add = [&](const AudioSource::Playback& p, bool looping, float scale) {
    AudioVoice v;
    v.id = p.voiceId;
    v.clip = p.clip;
    v.time = p.time;
    v.seekSerial = p.seekSerial;
    v.gain = gain * scale;
    v.pitch = source.pitch;
    v.loop = looping;
    v.paused = paused;
    v.spatial = blend > 0;
    v.position = local;
    _voices.push_back(std::move(v));
  };
  if (source._playing) add(source._main, source.loop, 1);
  for (const AudioSource::Playback& p : source._oneShots) add(p, false, p.volumeScale);
}

}  // namespace apex
