// The scene's music playlist, race cues, named sounds, positional one-shots and master volume.
#include "audio/sound_manager.h"

#include "ads/my_ads_manager.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/presentation.h"
#include "platform/core/random.h"
#include "platform/store/store.h"

namespace apex {

void SoundManager::DefaultSounds::Reflect(RecordBuilder<DefaultSounds>& r) {
  r.Field("countdownSound", &DefaultSounds::countdownSound)
      .Field("startRaceSound", &DefaultSounds::startRaceSound)
      .Field("checkpointSound", &DefaultSounds::checkpointSound)
      .Field("speedTrapSound", &DefaultSounds::speedTrapSound);
}

void SoundManager::AdditionalGameSounds::Reflect(RecordBuilder<AdditionalGameSounds>& r) {
  r.Field("soundName", &AdditionalGameSounds::soundName)
      .Field("sound", &AdditionalGameSounds::sound);
}

void SoundManager::Reflect(TypeBuilder<SoundManager>& t) {
  t.Field("defaultSounds", &SoundManager::defaultSounds)
      .Field("additionalGameSounds", &SoundManager::additionalGameSounds)
      .Field("musicStart", &SoundManager::musicStart)
      .Field("playMode", &SoundManager::playMode)
      .Field("musicVolume", &SoundManager::musicVolume)
      .Field("backgroundMusic", &SoundManager::backgroundMusic);
}

void SoundManager::Awake() {
  instance = this;
  audioSource = GetComponent<AudioSource>();
  if (!audioSource) {
    // A manager placed without a source of its own still plays its cues.
    AudioSource* source = gameObject()->AddComponent<AudioSource>();
    source->playOnAwake = false;
    audioSource = source;
  }
  SetVolume();
}

void SoundManager::Start() {
  // With a sound device the songs are decoded now, while the scene loads, rather than as the
  // music starts mid-countdown.
  if (AudioSystem::Get().audible())
    for (const std::shared_ptr<AudioClip>& clip : backgroundMusic)
      if (clip) clip->LoadAudioData();
  if (musicStart == MusicStart::Immediate) StartMusic();
}

void SoundManager::Update() {
  AudioSource* music = bgmAudio.get();
  if (!music) return;
  if (!music->isPlaying()) {
    if (playMode == PlayMode::Random) {
      NewRandomTrack();
    } else {
      ++trackIndex;
      if (trackIndex >= static_cast<int>(backgroundMusic.size())) trackIndex = 0;
      PlayMusicTrack(trackIndex);
    }
  }
  music->volume = musicVolume;
}

void SoundManager::StartMusic() {
  if (backgroundMusic.empty()) return;
  SceneObject* object = SceneObject::Create("Background Music");
  AudioSource* source = object->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->loop = backgroundMusic.size() == 1;
  source->spatialBlend = 0;
  source->volume = musicVolume;
  bgmAudio = source;
  int count = static_cast<int>(backgroundMusic.size());
  PlayMusicTrack(playMode == PlayMode::Random ? Random::Range(0, count) : 0);
}

void SoundManager::PlayMusicTrack(int index) {
  AudioSource* music = bgmAudio.get();
  if (!music || index < 0 || index >= static_cast<int>(backgroundMusic.size())) return;
  music->clip = backgroundMusic[static_cast<size_t>(index)];
  music->Play();
  lastIndex = index;
}

void SoundManager::NewRandomTrack() {
  int count = static_cast<int>(backgroundMusic.size());
  if (count < 2) {
    // No other track to choose (a single track was stopped from outside): play it again.
    PlayMusicTrack(0);
    return;
  }
  // One draw among the other tracks: uniform like drawing again on a repeat, but bounded.
  int pick = Random::Range(0, count - 1);
  if (pick >= lastIndex) ++pick;
  PlayMusicTrack(pick);
}

void SoundManager::SetVolume() {
  // An advert still on screen keeps the game silent (a restart's video plays over the reloaded
  // race, the race end's card over the menu); its closing sets the volume again.
  if (const MyAdsManager* ads = MyAdsManager::Instance; ads && ads->advertOnScreen()) {
    AudioListener::volume = 0;
    return;
  }
  const Store& store = Store::Main();
  AudioListener::volume = store.HasKey("MasterVolume") ? store.GetFloat("MasterVolume") : 1.0f;
}

void SoundManager::PlayDefaultSound(std::shared_ptr<AudioClip> clip) {
  AudioSource* source = audioSource.get();
  if (!source || !clip) return;
  source->spatialBlend = 0;
  source->PlayOneShot(clip);
}

void SoundManager::PlaySound(std::string_view name, bool sound2D) {
  AudioSource* source = audioSource.get();
  if (!source) return;
  source->spatialBlend = sound2D ? 0.0f : 1.0f;
  for (const AdditionalGameSounds& entry : additionalGameSounds)
    if (entry.soundName == name) source->PlayOneShot(entry.sound);
}

void SoundManager::PlaySoundAtLocation(std::string_view name, const Vector3& location) {
  if (AudioSource* source = audioSource.get()) source->spatialBlend = 1;
  for (const AdditionalGameSounds& entry : additionalGameSounds)
    if (entry.soundName == name) AudioSource::PlayClipAtPoint(entry.sound, location);
}

void SoundManager::PlayClip(const std::shared_ptr<AudioClip>& clip, const Vector3& position,
                            float volume, float minDistance) {
  // Nobody hears a headless run: no object is made for the sound (crashes in a large field
  // made one every few ticks).
  if (!clip || !Presentation::enabled) return;
  SceneObject* object = SceneObject::Create("One shot audio");
  object->transform()->SetPosition(position);
  AudioSource* source = object->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->spatialBlend = 1;
  source->clip = clip;
  source->volume = volume;
  source->minDistance = minDistance;
  source->Play();
  Object::Destroy(object, clip->length());
}

AudioSource* SoundManager::musicSource() const { return bgmAudio.get(); }

AudioSource* SoundManager::cueSource() const { return audioSource.get(); }

}  // namespace apex
