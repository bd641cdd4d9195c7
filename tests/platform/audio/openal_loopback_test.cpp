// Mixed output of the OpenAL backend, rendered into memory by the loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_audio_device.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Measures what OpenAL really mixes: zero crossings stand for frequency, peaks for gain, and left
// against right for panning. StepFrames passes the state of the sources to the device, and
// rendering then pulls audio from it, so a change is heard only after a step. The short renders
// whose result is thrown away carry the mixer past the start of a sound or a change of setting
// before anything is measured.
constexpr int kRate = 44100;

// At 441 Hz one cycle is exactly 100 samples, so the clip lengths used here hold whole cycles and
// loop without a jump.
std::shared_ptr<AudioClip> Sine(float hz, float seconds) {
  std::vector<float> samples(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        0.5f * std::sin(2 * std::numbers::pi_v<float> * hz * static_cast<float>(i) / kRate);
  return AudioClip::Create("sine", std::move(samples), 1, kRate);
}

class OpenALLoopbackTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    AudioListener::volume = 1;
    AudioListener::pause = false;
    auto opened = OpenALAudioDevice::OpenLoopback(kRate);
    // Stops before the result is dereferenced when no loopback device can be opened.
    ASSERT_TRUE(opened) << opened.error();
    device = opened.value().get();
    AudioSystem::Get().SetDevice(std::move(opened.value()));
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    // Comes after the base class has cleared the scene, and removes the device so that later tests
    // do not run on it. The raw pointer must not be used from here on.
    AudioSystem::Get().SetDevice(nullptr);
    AudioListener::volume = 1;
  }
  AudioSource* Speaker(const std::shared_ptr<AudioClip>& clip) {
    SceneObject* o = SceneObject::Create("Speaker");
    auto* s = o->AddComponent<AudioSource>();
    s->clip = clip;
    // Looping keeps the sound going however much a test renders.
    s->loop = true;
    return s;
  }
  // Renders `frames` stereo frames and returns the left channel.
  std::vector<float> Render(int frames) {
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(device->RenderSamples(stereo.data(), frames));
    std::vector<float> left(static_cast<size_t>(frames));
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
  }
  static int ZeroCrossings(const std::vector<float>& s) {
    int n = 0;
    // Zero counts as positive, so a sample of exactly 0 on the way through is counted once and not
    // twice.
    for (size_t i = 1; i < s.size(); ++i)
      if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
  }
  static float Peak(const std::vector<float>& s) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
  }
  OpenALAudioDevice* device = nullptr;
};

TEST_F(OpenALLoopbackTest, PitchTwoDoublesTheFrequency) {
  AudioSource* s = Speaker(Sine(441, 2));
  s->Play();
  StepFrames(1);
  Render(2048);  // past the start
  int normal = ZeroCrossings(Render(kRate / 2));
  s->pitch = 2;
  StepFrames(1);
  Render(2048);
  int doubled = ZeroCrossings(Render(kRate / 2));
  // 441 Hz crosses zero 882 times a second.
  EXPECT_NEAR(normal, 441, 4);
  // Half a second at 882 Hz. The tolerance allows for partial cycles at the ends of the window.
  EXPECT_NEAR(doubled, 882, 8);
}

TEST_F(OpenALLoopbackTest, ListenerVolumeZeroIsSilent) {
  AudioListener::volume = 0;
  AudioSource* s = Speaker(Sine(441, 1));
  s->Play();
  StepFrames(1);
  EXPECT_EQ(Peak(Render(8192)), 0);
  AudioListener::volume = 1;
  StepFrames(1);
  Render(2048);
  EXPECT_GT(Peak(Render(4096)), 0.1f);
}

TEST_F(OpenALLoopbackTest, StoppedAndMutedSourcesAreSilentAndVolumeScales) {
  AudioSource* s = Speaker(Sine(441, 1));
  s->Play();
  StepFrames(1);
  Render(2048);
  float full = Peak(Render(4096));
  s->volume = 0.25f;
  StepFrames(1);
  Render(2048);
  // Compared with the measured full level, so any fixed gain of the mixer cancels out.
  EXPECT_NEAR(Peak(Render(4096)) / full, 0.25f, 0.02f);
  s->mute = true;
  StepFrames(1);
  Render(2048);
  EXPECT_LT(Peak(Render(4096)), 1e-6f);
  s->mute = false;
  s->Stop();
  StepFrames(1);
  // Stop gives the voice back to the device, whereas muting leaves it in place and silent.
  EXPECT_EQ(device->activeVoices(), 0);
  EXPECT_LT(Peak(Render(4096)), 1e-6f);
}

TEST_F(OpenALLoopbackTest, AOneShotAtAPointIsPannedAndFreedWhenDone) {
  SceneObject* ears = SceneObject::Create("Ears");
  ears->AddComponent<AudioListener>();
  AudioSource::PlayClipAtPoint(Sine(441, 0.2f), {5, 0, 0});  // to the right
  StepFrames(1);
  EXPECT_EQ(device->activeVoices(), 1);
  // Rendered directly because Render keeps just the left channel, and panning needs both. 4096
  // frames are about 0.09 s, well inside the 0.2 s clip.
  std::vector<float> stereo(4096 * 2);
  device->RenderSamples(stereo.data(), 4096);
  float left = 0, right = 0;
  for (size_t i = 0; i < 4096; ++i) {
    left = std::max(left, std::fabs(stereo[2 * i]));
    right = std::max(right, std::fabs(stereo[2 * i + 1]));
  }
  EXPECT_GT(right, 2 * left);
  // 0.2 s is 12 frames at 60 per second, so 20 more steps leave ample time for the sound to end
  // and its voice to be released.
  StepFrames(20);
  EXPECT_EQ(device->activeVoices(), 0);
}

}  // namespace
}  // namespace apex
