// The sound manager on the silent backend: playlist order and random choice, music start,
// master and music volume, named sounds, positional one-shots and the listener placement.
#include "audio/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/add_audioliistener.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/random.h"
#include "platform/store/store.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Runs a sound manager frame by frame with no audio device, on short constant-level clips built in
// memory, and judges it by the state of its audio sources. Make configures and wakes a manager,
// and TracksOver steps frames and turns restarts of the music source into a list of playlist
// indices. The listener volume and the main store are shared state: each test begins with a fresh
// in-memory store and volume 1, and loops over several managers reset the runtime between cases.
std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
  return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 8000), 0.1f), 1,
                           8000);
}

class SoundManagerTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Store::SetMain(Store::OpenMemory());
    AudioSystem::Get().SetDevice(nullptr);
    AudioListener::volume = 1;
  }
  void TearDown() override {
    // The listener volume is static and would otherwise carry over into whichever test runs next.
    AudioListener::volume = 1;
    RuntimeTest::TearDown();
  }
  /// A manager on an inactive object, so its settings are in place before it wakes up.
  SoundManager* Make(std::vector<std::shared_ptr<AudioClip>> playlist,
                     SoundManager::PlayMode mode = SoundManager::PlayMode::Order,
                     SoundManager::MusicStart start = SoundManager::MusicStart::Immediate) {
    SceneObject* object = SceneObject::Create("Sound", false);
    auto* sound = object->AddComponent<SoundManager>();
    sound->backgroundMusic = std::move(playlist);
    sound->playMode = mode;
    sound->musicStart = start;
    object->SetActive(true);
    return sound;
  }
  /// The playlist index each time the music changes track, over `seconds`.
  std::vector<int> TracksOver(SoundManager& sound, float seconds) {
    std::vector<int> order;
    AudioSource* last = nullptr;
    // The first playing frame is recorded because the source differs from the null `last`; a clock
    // of -1 cannot look like a step backwards.
    float lastTime = -1;
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      StepFrames(1);
      AudioSource* music = sound.musicSource();
      // Between a track's end and the next one's start the source is silent for a frame.
      if (!music || !music->isPlaying()) continue;
      // A new track starts from the beginning: its clock went back.
      if (music != last || music->time() < lastTime) order.push_back(sound.currentTrack());
      // Silent frames skip this update, so the remembered clock stays near the end of the old
      // track and the next track's start reads as a step back, even on the same source.
      last = music;
      lastTime = music->time();
    }
    return order;
  }
};

TEST_F(SoundManagerTest, OrderPlaysThePlaylistInTurnAndWraps) {
  SoundManager* sound = Make({Clip("a", 0.5f), Clip("b", 0.5f), Clip("c", 0.5f)});
  // Five tracks of 0.5 s end shortly after 2.5 s, counting the silent frames between them, so the
  // sixth has begun by 2.7 s and a seventh has not.
  EXPECT_EQ(TracksOver(*sound, 2.7f), (std::vector<int>{0, 1, 2, 0, 1, 2}));
  EXPECT_FALSE(sound->musicSource()->loop) << "several tracks: each one ends";
  EXPECT_EQ(sound->musicSource()->gameObject()->name, "Background Music");
  EXPECT_EQ(sound->musicSource()->spatialBlend, 0);
}

TEST_F(SoundManagerTest, RandomNeverRepeatsATrackAndReachesThemAll) {
  // A fixed seed makes the draws, and so the counts below, the same on each run.
  Random::InitState(11);
  SoundManager* sound =
      Make({Clip("a", 0.2f), Clip("b", 0.2f), Clip("c", 0.2f)}, SoundManager::PlayMode::Random);
  std::vector<int> order = TracksOver(*sound, 8);
  // With about one silent frame after each 0.2 s track, 8 s holds roughly 36 tracks, so 30 leaves
  // some slack.
  ASSERT_GT(order.size(), 30u);
  std::vector<int> seen(3);
  for (size_t i = 0; i < order.size(); ++i) {
    ++seen[static_cast<size_t>(order[i])];
    // The first track has no predecessor to differ from.
    if (i > 0) {
      EXPECT_NE(order[i], order[i - 1]) << "at change " << i;
    }
  }
  // Alternating between two tracks would pass the no-repeat check but leave the third at 0.
  for (int n : seen) EXPECT_GT(n, 5);
}

TEST_F(SoundManagerTest, OneTrackLoopsAndIsPlayedAgainWhenStoppedInEitherMode) {
  for (auto mode : {SoundManager::PlayMode::Order, SoundManager::PlayMode::Random}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Removes the previous mode's manager and music object, so each mode starts from an empty
    // scene.
    Runtime::Get().Reset();
    SoundManager* sound = Make({Clip("only", 0.3f)}, mode);
    // Sixty frames are about a second, more than three lengths of the 0.3 s clip, so still playing
    // means it has looped.
    StepFrames(60);
    AudioSource* music = sound->musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->isPlaying()) << "a looping track never ends";
    // Stopped from outside (or never audible): track 0 starts again, without endless draws.
    music->Stop();
    StepFrames(1);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(sound->currentTrack(), 0);
  }
}

TEST_F(SoundManagerTest, MusicStartsAtStartOnlyWhenImmediate) {
  using Start = SoundManager::MusicStart;
  for (Start start : {Start::Immediate, Start::BeforeCountdown, Start::AfterCountdown}) {
    SCOPED_TRACE(static_cast<int>(start));
    Runtime::Get().Reset();
    SoundManager* sound = Make({Clip("a", 1)}, SoundManager::PlayMode::Order, start);
    // Gives the manager time to run its start step, where Immediate begins the music. In the other
    // two modes the source must still be null after this.
    StepFrames(2);
    EXPECT_EQ(sound->musicSource() != nullptr, start == Start::Immediate);
    // The race flow starts the other two; the music then runs the same way.
    if (start != Start::Immediate) sound->StartMusic();
    ASSERT_NE(sound->musicSource(), nullptr);
    EXPECT_TRUE(sound->musicSource()->isPlaying());
  }
  // Without this reset, the search by name below could find the music object of the last case.
  Runtime::Get().Reset();
  SoundManager* silent = Make({});
  StepFrames(2);
  EXPECT_EQ(silent->musicSource(), nullptr) << "an empty playlist makes no music object";
  EXPECT_EQ(SceneObject::Find("Background Music"), nullptr);
}

TEST_F(SoundManagerTest, MasterVolumeComesFromTheStoreAndMusicVolumeEveryFrame) {
  struct Case {
    bool stored;
    float value, expected;
  };
  // A stored value is used as it is, a missing one means full volume, and a stored 0 stays silent
  // instead of counting as missing. The 0 in the middle case is not written to the store.
  for (Case c : {Case{true, 0.4f, 0.4f}, Case{false, 0, 1}, Case{true, 0, 0}}) {
    SCOPED_TRACE(c.expected);
    Runtime::Get().Reset();
    // Clears the 0.4 of the first case, which the second would otherwise read.
    Store::Main().DeleteAll();
    if (c.stored) Store::Main().SetFloat("MasterVolume", c.value);
    // 0.77 matches no expected result, so a pass shows that the manager wrote the volume. No frame
    // is stepped, so it has to happen on waking.
    AudioListener::volume = 0.77f;
    Make({});
    EXPECT_FLOAT_EQ(AudioListener::volume, c.expected);
  }
  Runtime::Get().Reset();
  SoundManager* sound = Make({Clip("a", 5)});
  StepFrames(1);
  EXPECT_FLOAT_EQ(sound->musicSource()->volume, 0.25f);
  sound->musicVolume = 0.8f;
  // The manager's setting reaches the source during a frame's update, so the new value shows after
  // one step.
  StepFrames(1);
  EXPECT_FLOAT_EQ(sound->musicSource()->volume, 0.8f);
}

TEST_F(SoundManagerTest, NamedSoundsPlayEveryEntryOfTheName) {
  SoundManager* sound = Make({});
  auto click = Clip("click", 1), click2 = Clip("click2", 1), other = Clip("other", 1);
  // Horn sits between the two Button entries, so a search that stopped at the first match, or at
  // the first mismatch after it, would miss click2.
  sound->additionalGameSounds = {{"Button", click}, {"Horn", other}, {"Button", click2}};
  sound->transform()->SetPosition({5, 0, 0});
  StepFrames(1);
  AudioSource* cues = sound->cueSource();
  ASSERT_NE(cues, nullptr) << "a manager without a source of its own gets one";

  sound->PlaySound("Button", true);
  // No frame passes between the calls, so started clips stay in the list and its size counts what
  // has been played so far.
  ASSERT_EQ(cues->oneShots().size(), 2u);
  EXPECT_EQ(cues->oneShots()[0].clip, click);
  EXPECT_EQ(cues->oneShots()[1].clip, click2);
  EXPECT_EQ(cues->spatialBlend, 0);

  sound->PlaySound("button", false);  // names match exactly
  EXPECT_EQ(cues->oneShots().size(), 2u);
  // The blend follows the 2D flag even though no entry matched the name.
  EXPECT_EQ(cues->spatialBlend, 1) << "not 2D: placed at the manager";

  sound->PlaySoundAtLocation("Horn", {0, 0, 40});
  // The manager's cue source is in the scene as well, so the placed sound is picked out by its
  // object's name.
  std::vector<AudioSource*> placed;
  for (AudioSource* s : Object::FindObjectsOfType<AudioSource>())
    if (s->gameObject()->name == "One shot audio") placed.push_back(s);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]->transform()->position(), (Vector3{0, 0, 40}));
  EXPECT_EQ(placed[0]->spatialBlend, 1);

  sound->PlayDefaultSound(nullptr);  // a cue left empty plays nothing
  sound->PlayDefaultSound(other);
  // Two Button clips plus this one make three. The Horn went to an object of its own, and the null
  // cue added nothing.
  EXPECT_EQ(cues->oneShots().size(), 3u);
  EXPECT_EQ(cues->spatialBlend, 0) << "cues are flat";
}

TEST_F(SoundManagerTest, PlayClipObjectLivesForTheClipsLength) {
  SoundManager* sound = Make({});
  sound->PlayClip(Clip("crash", 2.5f), {3, 1, 2}, 0.6f, 4);
  sound->PlayClip(nullptr, {0, 0, 0}, 1, 1);
  // Looks the object up anew on each call, since it disappears during the test and a kept pointer
  // would outlive it.
  auto oneShot = [] { return SceneObject::Find("One shot audio"); };
  ASSERT_NE(oneShot(), nullptr);
  AudioSource* source = oneShot()->GetComponent<AudioSource>();
  EXPECT_EQ(oneShot()->transform()->position(), (Vector3{3, 1, 2}));
  EXPECT_EQ(source->spatialBlend, 1);
  EXPECT_FLOAT_EQ(source->volume, 0.6f);
  EXPECT_FLOAT_EQ(source->minDistance, 4);
  EXPECT_TRUE(source->isPlaying());
  // 2.4 s is just short of the 2.5 s clip, and the next 0.2 s goes past its end.
  RunSeconds(2.4f);
  EXPECT_NE(oneShot(), nullptr);
  RunSeconds(0.2f);
  EXPECT_EQ(oneShot(), nullptr);
  int left = 0;
  for (AudioSource* s : Object::FindObjectsOfType<AudioSource>())
    left += s->gameObject()->name == "One shot audio";
  EXPECT_EQ(left, 0) << "an empty clip makes no object";
}

TEST_F(SoundManagerTest, AddAudioliistenerPutsTheEarsTwelveMetresBehind) {
  SceneObject* camera = SceneObject::Create("Camera");
  camera->transform()->SetPosition({10, 2, 0});
  camera->transform()->SetEulerAngles({0, 90, 0});
  auto* placer = camera->AddComponent<AddAudioliistener>();
  // The listener is created once the placer's first frame has run, not when the component is
  // added.
  StepFrames(1);
  AudioListener* ears = placer->listener();
  ASSERT_NE(ears, nullptr);
  EXPECT_EQ(ears->gameObject()->name, "AudioListener");
  // As a child of the camera the listener follows it. A local z of -12 under a yaw of 90 becomes
  // 10 - 12 = -2 on the world x axis.
  EXPECT_EQ(ears->transform()->parent(), camera->transform());
  EXPECT_EQ(ears->transform()->localPosition(), (Vector3{0, 0, -12}));
  // Facing +x, behind is -x.
  EXPECT_NEAR(Vector3::Distance(ears->transform()->position(), {-2, 2, 0}), 0, 1e-4f);
  EXPECT_EQ(AudioListener::current(), ears);
}

TEST_F(SoundManagerTest, WithoutASoundDeviceEverythingRunsWithoutErrorLines) {
  SoundManager* sound = Make({Clip("a", 0.3f), Clip("b", 0.3f)}, SoundManager::PlayMode::Random);
  sound->defaultSounds.countdownSound = Clip("beep", 0.2f);
  sound->additionalGameSounds = {{"Button", Clip("click", 0.1f)}};
  for (int i = 0; i < 120; ++i) {
    // Fires at frames 0, 20 and so on up to 100. The 0.2 s clips last about 12 frames, so each
    // batch ends before the next, while the 0.3 s music tracks change several times.
    if (i % 20 == 0) {
      sound->PlayDefaultSound(sound->defaultSounds.countdownSound);
      sound->PlaySound("Button", true);
      sound->PlayClip(Clip("crash", 0.2f), {1, 0, 0}, 1, 1);
    }
    StepFrames(1);
  }
  EXPECT_FALSE(AudioSystem::Get().audible());
  // Warnings fail here as well as errors, and the entry's text is printed to show which one it
  // was.
  for (const LogEntry& e : log.entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
}

}  // namespace
}  // namespace apex
