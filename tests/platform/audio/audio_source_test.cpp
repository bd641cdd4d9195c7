// Sources on the silent backend: playback states and clocks, one-shots, self-destroying
// one-shot objects, and the gains and placement handed to the backend.
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_device.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Runs sources against a device that records the voices it is handed, so playback can be checked
// without sound or waiting. A test changes a source, steps frames to advance the clocks and pass
// the voices on, then reads both the source and the recorded voices. Play, Pause and Stop show on
// the source at once, but the device learns of them at the next step, which is why a step comes
// before its voices are checked. The expected frame counts rest on 60 steps per second.
constexpr float kFrame = 1.0f / 60;

// At the default 1000 Hz one frame is one millisecond. Rounding instead of truncating keeps float
// error from dropping a frame of the requested length.
std::shared_ptr<AudioClip> Silence(float seconds, int frequency = 1000) {
  auto frames = static_cast<size_t>(std::lround(seconds * frequency));
  return AudioClip::Create("silence", std::vector<float>(frames), 1, frequency);
}

class AudioSourceTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Volume and pause are static, so a value left by another test would change the gains and
    // clocks here.
    AudioListener::volume = 1;
    AudioListener::pause = false;
    auto device = std::make_unique<NullAudioDevice>();
    // Borrowed pointer, taken before ownership moves to the audio system; it is valid only while
    // this device stays installed.
    null = device.get();
    AudioSystem::Get().SetDevice(std::move(device));
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    StepFrames(1);  // the system drops the sources the reset destroyed
    AudioListener::volume = 1;
    AudioListener::pause = false;
  }
  AudioSource* MakeSource(const std::shared_ptr<AudioClip>& clip, bool playOnAwake = false) {
    // Created inactive so that the clip and playOnAwake are in place before activation, the moment
    // at which play-on-awake acts.
    SceneObject* o = SceneObject::Create("Speaker", false);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    s->playOnAwake = playOnAwake;
    o->SetActive(true);
    return s;
  }
  // Frames until the source stops playing, at most `limit`.
  int FramesUntilSilent(AudioSource* s, int limit = 1000) {
    for (int n = 1; n <= limit; ++n) {
      StepFrames(1);
      if (!s->isPlaying()) return n;
    }
    // Matches no expected count, so a source that never ends fails the comparison instead of
    // hanging the test.
    return -1;
  }
  NullAudioDevice* null = nullptr;
};

TEST_F(AudioSourceTest, ANonLoopingClipEndsAfterItsLengthOverPitch) {
  struct Case {
    float pitch;
    int frames;
  };
  // Frames are 0.5 s / pitch x 60: pitch 2 gives 15, pitch 0.5 gives 60 and pitch 3 gives 10.
  for (auto [pitch, frames] : {Case{1, 30}, {2, 15}, {0.5f, 60}, {3, 10}}) {
    AudioSource* s = MakeSource(Silence(0.5f));
    s->pitch = pitch;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(FramesUntilSilent(s), frames) << "pitch " << pitch;
    // A clip that ran out reads 0 again, not its end position.
    EXPECT_EQ(s->time(), 0);
  }
}

TEST_F(AudioSourceTest, ClocksRunOnRealTimeWhateverTheTimeScale) {
  AudioSource* s = MakeSource(Silence(1));
  s->Play();
  // Static state as well, so it is set back to 1 before the test ends.
  Time::timeScale = 0;
  StepFrames(30);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
  Time::timeScale = 1;
}

TEST_F(AudioSourceTest, LoopingWrapsAndNeverEnds) {
  AudioSource* s = MakeSource(Silence(0.25f));
  s->loop = true;
  s->Play();
  StepFrames(20);  // 1/3 s: once round and 1/12 s into the second pass
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 1.0f / 3 - 0.25f, 1e-4f);
  s->loop = false;  // the pass under way finishes, then it stops
  // The clock stands at 1/12 s of a 1/4 s clip, leaving 1/6 s, or 10 frames.
  EXPECT_EQ(FramesUntilSilent(s), 10);
}

TEST_F(AudioSourceTest, PauseHoldsTheClockAndStopResetsIt) {
  AudioSource* s = MakeSource(Silence(1));
  s->Play();
  StepFrames(6);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  StepFrames(60);
  EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
  ASSERT_EQ(null->voices().size(), 1u);
  // A paused voice stays in the list with its flag set, so the backend can hold it in place; a
  // stopped one disappears from the list.
  EXPECT_TRUE(null->voices()[0].paused);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  StepFrames(6);
  EXPECT_NEAR(s->time(), 0.2f, 1e-4f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
  StepFrames(1);
  EXPECT_TRUE(null->voices().empty());
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEveryClock) {
  AudioSource* s = MakeSource(Silence(1));
  s->Play();
  AudioListener::pause = true;
  StepFrames(30);
  EXPECT_EQ(s->time(), 0);
  ASSERT_EQ(null->voices().size(), 1u);
  EXPECT_TRUE(null->voices()[0].paused);
  EXPECT_TRUE(null->listener().paused);
  // None of the 30 held frames are caught up afterwards: the next 30 bring the clock to 0.5 s, not
  // 1 s.
  AudioListener::pause = false;
  StepFrames(30);
  EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
}

TEST_F(AudioSourceTest, SetTimeJumpsWithinTheClip) {
  AudioSource* s = MakeSource(Silence(1));
  s->SetTime(0.5f);  // nothing playing: ignored
  EXPECT_EQ(s->time(), 0);
  s->Play();
  StepFrames(1);
  // The serial tells the backend that the position jumped. It has to change on SetTime, since a
  // clock that merely advances calls for no seek.
  uint32_t serial = null->voices()[0].seekSerial;
  s->SetTime(0.9f);
  StepFrames(1);
  EXPECT_NEAR(s->time(), 0.9f + kFrame, 1e-4f);
  EXPECT_NE(null->voices()[0].seekSerial, serial);
  s->SetTime(5);  // clamped to the end: it finishes on the next frame
  EXPECT_EQ(s->time(), 1);
  EXPECT_EQ(FramesUntilSilent(s), 1);
}

TEST_F(AudioSourceTest, NegativePitchPlaysBackwardsFromTheEnd) {
  AudioSource* s = MakeSource(Silence(0.5f));
  // Set before Play, because Play picks the starting position from the sign of the pitch.
  s->pitch = -1;
  s->Play();
  EXPECT_EQ(s->time(), 0.5f);
  StepFrames(6);
  EXPECT_NEAR(s->time(), 0.4f, 1e-4f);
  // 0.4 s remain before the start of the clip, which is 24 frames.
  EXPECT_EQ(FramesUntilSilent(s), 24);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwn) {
  AudioSource* s = MakeSource(Silence(1));
  s->volume = 0.8f;
  s->PlayOneShot(Silence(0.1f), 0.5f);
  s->PlayOneShot(Silence(0.2f));
  s->PlayOneShot(nullptr);  // no clip: no sound
  // One-shots count as playing even though the source's own clip was never started.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);  // the main clip is not playing
  StepFrames(1);
  ASSERT_EQ(null->voices().size(), 2u);
  // Source volume times the scale of the shot: 0.8 x 0.5 = 0.4. Without a scale the shot plays at
  // the full 0.8.
  EXPECT_FLOAT_EQ(null->voices()[0].gain, 0.4f);
  EXPECT_FLOAT_EQ(null->voices()[1].gain, 0.8f);
  EXPECT_NE(null->voices()[0].id, null->voices()[1].id);
  StepFrames(5);
  // Six frames have passed, exactly the 0.1 s of the first shot. The second lasts 12 frames and so
  // needs 6 more.
  EXPECT_EQ(null->voices().size(), 1u);
  EXPECT_EQ(FramesUntilSilent(s), 6);
  EXPECT_TRUE(null->voices().empty());

  // A one-shot plays over the clip without disturbing it, and Stop ends both.
  s->Play();
  s->PlayOneShot(Silence(1));
  StepFrames(1);
  EXPECT_EQ(null->voices().size(), 2u);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  StepFrames(1);
  EXPECT_TRUE(null->voices().empty());
}

TEST_F(AudioSourceTest, ReplacingTheClipStopsIt) {
  AudioSource* s = MakeSource(Silence(1));
  s->loop = true;
  s->Play();
  StepFrames(3);
  // Assignment goes through a setter that compares clips, so writing back the current one must not
  // interrupt playback.
  s->clip = s->clip;  // the same clip: nothing changes
  EXPECT_TRUE(s->isPlaying());
  s->clip = Silence(2);
  EXPECT_FALSE(s->isPlaying());
  StepFrames(1);
  EXPECT_TRUE(null->voices().empty());
  s->Play();
  StepFrames(1);
  ASSERT_EQ(null->voices().size(), 1u);
  EXPECT_EQ(null->voices()[0].clip, s->clip);
}

TEST_F(AudioSourceTest, PlaysOnEnableAndStopsOnDisable) {
  AudioSource* s = MakeSource(Silence(1), true);
  EXPECT_TRUE(s->isPlaying());
  StepFrames(3);
  // Disabling ends playback instead of pausing it, so enabling again starts from 0 and not from
  // the three frames already played.
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->SetEnabled(true);  // starts over
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());

  // Without a clip, play-on-awake does nothing.
  AudioSource* empty = MakeSource(nullptr, true);
  EXPECT_FALSE(empty->isPlaying());

  // A source on an inactive object (or a template) refuses to play and says so.
  s->Play();
  s->PlayOneShot(s->clip);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log.Count("AudioSource on Speaker: cannot play while the source is disabled or its "
                      "object inactive"),
            2);
  StepFrames(1);
  EXPECT_TRUE(null->voices().empty());
}

TEST_F(AudioSourceTest, ACopyStartsOnItsOwn) {
  AudioSource* s = MakeSource(Silence(1));
  s->loop = true;
  s->volume = 0.3f;
  s->Play();
  StepFrames(10);
  SceneObject* copy = Object::Instantiate(s->gameObject());
  auto* c = copy->GetComponent<AudioSource>();
  // MakeSource leaves playOnAwake off, so a copy already playing here would mean that playback
  // state was copied along with the settings.
  EXPECT_FALSE(c->isPlaying());
  EXPECT_FLOAT_EQ(c->volume, 0.3f);
  EXPECT_TRUE(c->loop);
  c->Play();
  StepFrames(1);
  ASSERT_EQ(null->voices().size(), 2u);
  EXPECT_NE(null->voices()[0].id, null->voices()[1].id);
  // The copy has run for one frame while the original is at its eleventh, so the two clocks are
  // separate.
  EXPECT_NEAR(c->time(), kFrame, 1e-5f);
}

TEST_F(AudioSourceTest, PlayClipAtPointRemovesItsObjectWhenTheSoundEnds) {
  EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, {1, 2, 3}), nullptr);
  AudioSource* s = AudioSource::PlayClipAtPoint(Silence(0.25f), {1, 2, 3}, 0.7f);
  ASSERT_NE(s, nullptr);
  // The reference turns false once the object is destroyed, which a raw pointer could not report.
  Ref<SceneObject> object(s->gameObject());
  EXPECT_EQ(object->name, "One shot audio");
  EXPECT_EQ(object->transform()->position(), Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(s->spatialBlend, 1);
  EXPECT_FLOAT_EQ(s->volume, 0.7f);
  // 0.25 s is 15 frames, so after 14 the sound is still running and the object must exist.
  StepFrames(14);
  EXPECT_TRUE(object);
  StepFrames(2);  // ends on frame 15, is destroyed at the end of the next one
  EXPECT_FALSE(object);
}

TEST_F(AudioSourceTest, SettingsStayInTheirRanges) {
  AudioSource* s = MakeSource(nullptr);
  s->volume = 1.7f;
  EXPECT_EQ(s->volume, 1.0f);
  // Starts from the stored 1.0 and not the 1.7 that was written, giving 0.75; an unclamped store
  // would give 1.45 and clamp back to 1.
  s->volume -= 0.25f;
  EXPECT_FLOAT_EQ(s->volume, 0.75f);
  s->volume = -2;
  EXPECT_EQ(s->volume, 0.0f);
  // NaN fails every ordered comparison, so a plain range check could let it through into the mix.
  // It has to become silence.
  s->volume = std::nanf("");
  EXPECT_EQ(s->volume, 0.0f);
  s->pitch = 5;
  EXPECT_EQ(s->pitch, 3.0f);
  s->pitch = -5;
  EXPECT_EQ(s->pitch, -3.0f);
  s->spatialBlend = 2;
  EXPECT_EQ(s->spatialBlend, 1.0f);
}

TEST_F(AudioSourceTest, DistanceFadesAThreeDSoundByItsRolloff) {
  struct Case {
    AudioRolloffMode mode;
    float distance, attenuation;
  };
  AudioSource* s = MakeSource(nullptr);
  s->minDistance = 2;
  s->maxDistance = 10;
  // Logarithmic is minDistance / distance, held at its maxDistance value beyond that: 2/4 = 0.5,
  // and 2/10 = 0.2 even at 50. Linear falls from 1 at minDistance to 0 at maxDistance: (10 - 6) /
  // (10 - 2) = 0.5. Closer than minDistance both give 1.
  for (auto [mode, distance, attenuation] : {Case{AudioRolloffMode::Logarithmic, 1, 1},
                                             {AudioRolloffMode::Logarithmic, 4, 0.5f},
                                             {AudioRolloffMode::Logarithmic, 10, 0.2f},
                                             {AudioRolloffMode::Logarithmic, 50, 0.2f},
                                             {AudioRolloffMode::Linear, 1, 1},
                                             {AudioRolloffMode::Linear, 6, 0.5f},
                                             {AudioRolloffMode::Linear, 10, 0},
                                             {AudioRolloffMode::Linear, 50, 0}}) {
    s->rolloffMode = mode;
    EXPECT_FLOAT_EQ(s->Attenuation(distance), attenuation) << distance;
  }
}

TEST_F(AudioSourceTest, VoicesCarryVolumeDistanceAndDirectionFromTheListener) {
  SceneObject* ears = SceneObject::Create("Ears");
  ears->AddComponent<AudioListener>();
  ears->transform()->SetPosition({10, 0, 0});
  ears->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // facing +x
  AudioSource* s = MakeSource(Silence(1));
  s->transform()->SetPosition({10, 0, 8});  // 8 m to the listener's left
  s->minDistance = 2;
  s->volume = 0.5f;
  s->Play();
  // Handed over with the listener and not multiplied into the voice gains, so the gains expected
  // below leave out the 0.4.
  AudioListener::volume = 0.4f;

  struct Case {
    float blend;
    bool mute;
    float gain;
  };
  // Fully 3-D: 0.5 x 2/8; half 3-D: 0.5 x (0.5 + 0.5 x 0.25); 2-D: the volume alone.
  for (auto [blend, mute, gain] :
       {Case{1, false, 0.125f}, {0.5f, false, 0.3125f}, {0, false, 0.5f}, {1, true, 0}}) {
    s->spatialBlend = blend;
    // Muting sets the gain to 0 but keeps the voice, so the list still holds one entry.
    s->mute = mute;
    StepFrames(1);
    ASSERT_EQ(null->voices().size(), 1u);
    const AudioVoice& v = null->voices()[0];
    EXPECT_FLOAT_EQ(v.gain, gain) << blend;
    EXPECT_EQ(v.spatial, blend > 0);
    if (v.spatial) {
      // Positions are relative to the listener: the world offset (0, 0, 8) becomes x = -8 once
      // turned into the frame of a listener facing +x.
      EXPECT_NEAR(v.position.x, -8, 1e-4f);
      EXPECT_NEAR(v.position.z, 0, 1e-4f);
    }
  }
  EXPECT_FLOAT_EQ(null->listener().volume, 0.4f);
  AudioListener::volume = 3;
  StepFrames(1);
  // The static accepts 3, but the device is handed a volume capped at 1.
  EXPECT_FLOAT_EQ(null->listener().volume, 1);
}

TEST_F(AudioSourceTest, ASecondListenerIsReportedAndTheFirstStaysInUse) {
  SceneObject* a = SceneObject::Create("A");
  auto* first = a->AddComponent<AudioListener>();
  SceneObject* b = SceneObject::Create("B");
  b->AddComponent<AudioListener>();
  EXPECT_TRUE(
      log.Contains("There are 2 audio listeners in the scene. Please ensure there is "
                   "always exactly one audio listener in the scene.",
                   LogLevel::Warning));
  EXPECT_EQ(AudioListener::current(), first);
  Object::Destroy(a);
  // Destroy takes effect during the step, and the remaining listener takes over then.
  StepFrames(1);
  EXPECT_EQ(AudioListener::current(), b->GetComponent<AudioListener>());
}

}  // namespace
}  // namespace apex
