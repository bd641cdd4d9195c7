// OpenAL Soft mixing: voices are matched to AL sources by id every frame; the component clocks
// stay the truth, so AL is only told where to start, how loud and how fast.
#include "platform/audio/openal_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/debug.h"

namespace apex {
namespace {

// OpenAL Soft's default limit is 256 sources per context; stay under it.
constexpr size_t kMaxSources = 255;
// Below this rate a sound is held still rather than played at a rate AL may refuse.
constexpr float kMinPitch = 1e-4f;

struct Procs {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
};

bool HasAlsaCard() {
  std::ifstream cards("/proc/asound/cards");
  std::string line;
  while (std::getline(cards, line))
    if (line.find('[') != std::string::npos) return true;  // " 0 [PCH ]: HDA-Intel - ..."
  return false;
}

// OpenAL reads its settings on the first call. On a machine without a sound card the backends
// built on ALSA (alsa, sndio, portaudio) make libasound print a page of errors, and OpenAL logs
// each failed backend; only sound servers can play there, and the caller reports the outcome in
// one line. Settings the user gave are left alone.
void QuietenOpenAL() {
  static const bool done = [] {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (!HasAlsaCard() && !std::filesystem::exists("/dev/snd"))
      setenv("ALSOFT_DRIVERS", "pulse,jack,oss", 0);
    return true;
  }();
  (void)done;
}

}  // namespace

struct OpenALAudioDevice::Impl {
  struct Buffer {
    const AudioClip* key = nullptr;
    std::weak_ptr<AudioClip> clip;
    ALuint forward = 0;
    ALuint reverse = 0;  ///< made the first time the clip plays backwards
  };
  struct Slot {
    uint64_t id = 0;
    ALuint source = 0;
    uint32_t seekSerial = 0;
    bool reversed = false;
    bool held = false;  ///< paused on AL, by the voice or by a pitch of 0
    bool seen = false;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool float32 = false;
  Procs procs;
  std::vector<Buffer> buffers;
  std::vector<Slot> slots;  ///< sorted by id
  std::vector<ALuint> freeSources;
  size_t sourceCount = 0;
  std::vector<int16_t> convert;

  ~Impl() {
    if (!device) return;
    if (context) {
      alcMakeContextCurrent(context);
      for (const Slot& s : slots) {
        alSourceStop(s.source);
        alDeleteSources(1, &s.source);
      }
      for (ALuint s : freeSources) alDeleteSources(1, &s);
      for (const Buffer& b : buffers) DeleteBuffers(b);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    alcCloseDevice(device);
  }

  static void DeleteBuffers(const Buffer& b) {
    if (b.forward) alDeleteBuffers(1, &b.forward);
    if (b.reverse) alDeleteBuffers(1, &b.reverse);
  }

  bool Start() {
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) return false;
    // Distance fading is done by the audio system; AL only pans by direction.
    alDistanceModel(AL_NONE);
    float32 = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    slots.reserve(64);
    return true;
  }

  ALuint MakeBuffer(const AudioClip& clip, bool reversed) {
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    const std::vector<float>& samples = clip.samples();
    int channels = clip.channels();
    size_t frames = samples.size() / static_cast<size_t>(channels);
    auto at = [&](size_t i) {
      if (!reversed) return samples[i];
      size_t frame = i / static_cast<size_t>(channels), ch = i % static_cast<size_t>(channels);
      return samples[(frames - 1 - frame) * static_cast<size_t>(channels) + ch];
    };
    if (float32) {
      ALenum format = channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
      if (!reversed) {
        alBufferData(buffer, format, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(float)), clip.frequency());
      } else {
        std::vector<float> flipped(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) flipped[i] = at(i);
        alBufferData(buffer, format, flipped.data(),
                     static_cast<ALsizei>(flipped.size() * sizeof(float)), clip.frequency());
      }
    } else {
      convert.resize(samples.size());
      for (size_t i = 0; i < samples.size(); ++i)
        convert[i] = static_cast<int16_t>(std::lround(std::clamp(at(i), -1.0f, 1.0f) * 32767));
      ALenum format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
      alBufferData(buffer, format, convert.data(),
                   static_cast<ALsizei>(convert.size() * sizeof(int16_t)), clip.frequency());
    }
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    return buffer;
  }

  ALuint BufferFor(const std::shared_ptr<AudioClip>& clip, bool reversed) {
    Buffer* entry = nullptr;
    for (Buffer& b : buffers)
      if (b.key == clip.get() && b.clip.lock() == clip) entry = &b;
    if (!entry) {
      buffers.push_back(Buffer{clip.get(), clip, 0, 0});
      entry = &buffers.back();
    }
    ALuint& id = reversed ? entry->reverse : entry->forward;
    if (!id) id = MakeBuffer(*clip, reversed);
    return id;
  }

  // Buffers of clips nobody holds any more; no source can be bound to them, since a source
  // lets go of its buffer when its voice ends.
  void SweepBuffers() {
    std::erase_if(buffers, [](const Buffer& b) {
      if (!b.clip.expired()) return false;
      DeleteBuffers(b);
      return true;
    });
  }

  ALuint TakeSource() {
    if (!freeSources.empty()) {
      ALuint s = freeSources.back();
      freeSources.pop_back();
      return s;
    }
    if (sourceCount >= kMaxSources) return 0;
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    ++sourceCount;
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    return s;
  }

  void ReleaseSource(ALuint s) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    freeSources.push_back(s);
  }

  // Binds the clip in the voice's direction and sets where playback starts.
  bool Bind(Slot& slot, const AudioVoice& v, bool reversed) {
    ALuint buffer = BufferFor(v.clip, reversed);
    if (!buffer) return false;
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, static_cast<ALint>(buffer));
    double length = v.clip->length();
    double t = std::clamp(reversed ? length - v.time : v.time, 0.0, std::max(0.0, length - 1e-4));
    alSourcef(slot.source, AL_SEC_OFFSET, static_cast<float>(t));
    slot.reversed = reversed;
    slot.seekSerial = v.seekSerial;
    slot.held = true;  // the source is stopped until Apply plays it
    return true;
  }

  void Apply(Slot& slot, const AudioVoice& v) {
    ALuint s = slot.source;
    float rate = std::fabs(v.pitch);
    alSourcef(s, AL_GAIN, std::clamp(v.gain, 0.0f, 1.0f));
    alSourcef(s, AL_PITCH, std::max(rate, kMinPitch));
    alSourcei(s, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    // Engine axes are left-handed with +z forward; AL looks down -z.
    if (v.spatial) {
      alSource3f(s, AL_POSITION, v.position.x, v.position.y, -v.position.z);
    } else {
      alSource3f(s, AL_POSITION, 0, 0, 0);
    }
    bool hold = v.paused || rate < kMinPitch;
    if (hold && !slot.held) {
      alSourcePause(s);
    } else if (!hold && slot.held) {
      alSourcePlay(s);
    }
    slot.held = hold;
  }

  void Submit(std::span<const AudioVoice> voices, const AudioListenerState& listener) {
    alcMakeContextCurrent(context);
    alListenerf(AL_GAIN, std::clamp(listener.volume, 0.0f, 1.0f));
    for (Slot& s : slots) s.seen = false;
    for (const AudioVoice& v : voices) {
      if (!v.clip || v.clip->frameCount() == 0) continue;
      auto it = std::lower_bound(slots.begin(), slots.end(), v.id,
                                 [](const Slot& s, uint64_t id) { return s.id < id; });
      bool reversed = v.pitch < 0;
      if (it == slots.end() || it->id != v.id) {
        ALuint source = TakeSource();
        if (!source) continue;  // out of AL sources: this voice stays silent
        Slot slot;
        slot.id = v.id;
        slot.source = source;
        if (!Bind(slot, v, reversed)) {
          freeSources.push_back(source);
          continue;
        }
        it = slots.insert(it, slot);
      } else if (it->seekSerial != v.seekSerial || it->reversed != reversed) {
        if (!Bind(*it, v, reversed)) continue;
      }
      it->seen = true;
      Apply(*it, v);
    }
    std::erase_if(slots, [this](const Slot& s) {
      if (s.seen) return false;
      ReleaseSource(s.source);
      return true;
    });
    SweepBuffers();
  }
};

OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
OpenALAudioDevice::~OpenALAudioDevice() = default;

bool OpenALAudioDevice::UseDefault() {
  auto opened = Open();
  if (!opened) {
    Debug::Log("Audio: " + opened.error() + "; sound is off");
    AudioSystem::Get().SetDevice(nullptr);
    return false;
  }
  AudioSystem::Get().SetDevice(std::move(opened.value()));
  return true;
}

Result<std::unique_ptr<OpenALAudioDevice>> OpenALAudioDevice::Open() {
  QuietenOpenAL();
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) return Error{"no sound device could be opened"};
  if (!impl->Start()) return Error{"the sound device could not start mixing"};
  return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(impl)));
}

Result<std::unique_ptr<OpenALAudioDevice>> OpenALAudioDevice::OpenLoopback(int frequency) {
  QuietenOpenAL();
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
    return Error{"OpenAL has no loopback device (ALC_SOFT_loopback)"};
  auto impl = std::make_unique<Impl>();
  impl->loopback = true;
  impl->procs.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  impl->procs.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  impl->procs.render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!impl->procs.open || !impl->procs.supported || !impl->procs.render)
    return Error{"OpenAL loopback functions are missing"};
  impl->device = impl->procs.open(nullptr);
  if (!impl->device) return Error{"the loopback device could not be opened"};
  if (impl->procs.supported(impl->device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE)
    return Error{"the loopback device cannot render stereo float at " + std::to_string(frequency) +
                 " Hz"};
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               frequency,
                               0};
  impl->context = alcCreateContext(impl->device, attributes);
  if (!impl->context || !alcMakeContextCurrent(impl->context))
    return Error{"the loopback device could not start mixing"};
  alDistanceModel(AL_NONE);
  impl->float32 = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
  return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(impl)));
}

const char* OpenALAudioDevice::name() const {
  return _impl->loopback ? "OpenAL loopback" : "OpenAL";
}

void OpenALAudioDevice::Submit(std::span<const AudioVoice> voices,
                               const AudioListenerState& listener) {
  _impl->Submit(voices, listener);
}

bool OpenALAudioDevice::RenderSamples(float* out, int frames) {
  if (!_impl->loopback || !out || frames <= 0) return false;
  _impl->procs.render(_impl->device, out, frames);
  return true;
}

int OpenALAudioDevice::activeVoices() const { return static_cast<int>(_impl->slots.size()); }

}  // namespace apex
