// A race's own sounds through OpenAL's loopback device: the countdown beeps and the start cue
// are heard at the countdown's steps, and the music plays from the countdown on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/sound_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/core/scene_manager.h"
#include "race/race_manager.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

constexpr int kRate = 44100;
constexpr int kFramesPerTick = kRate / 60;

class RaceSoundTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_TRUE(testing::UseBundledContent());
    Store::Main().SetString("PlayerVehicle", "RoadBike");
    Store::Main().SetInt("Opponents", 0);
    auto device = OpenALAudioDevice::OpenLoopback(kRate);
    ASSERT_TRUE(device) << device.error();
    loopback = device.value().get();
    AudioSystem::Get().SetDevice(std::move(device.value()));
  }
  void TearDown() override {
    Runtime::Get().Reset();
    AudioSystem::Get().SetDevice(nullptr);
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }
  /// One frame of the game, then the same span of the mix (stereo).
  std::vector<float> Frame() {
    StepFrames(1);
    std::vector<float> out(static_cast<size_t>(kFramesPerTick) * 2);
    loopback->RenderSamples(out.data(), kFramesPerTick);
    return out;
  }
  /// Hears only `keep` (every other source of the scene is muted).
  static void HearOnly(const AudioSource* keep) {
    for (AudioSource* s : Object::FindObjectsOfType<AudioSource>()) s->mute = s != keep;
  }
  OpenALAudioDevice* loopback = nullptr;
};

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

// The loudest tone's frequency from the left channel's sign changes.
double ToneHz(const std::vector<float>& stereo) {
  long crossings = 0;
  for (size_t i = 2; i < stereo.size(); i += 2) crossings += (stereo[i] > 0) != (stereo[i - 2] > 0);
  return static_cast<double>(crossings) / 2 * kRate / (static_cast<double>(stereo.size()) / 2);
}

TEST_F(RaceSoundTest, CountdownCuesAreHeardOnTheirStepsAndTheMusicPlays) {
  ASSERT_TRUE(SceneManager::LoadScene("Coastline"));
  StepFrames(2);
  SoundManager* sound = SoundManager::instance;
  RaceManager* race = RaceManager::instance;
  ASSERT_NE(sound, nullptr) << "every race scene has a sound manager";
  ASSERT_NE(race, nullptr);
  ASSERT_NE(sound->musicSource(), nullptr) << "the music starts with the countdown";
  HearOnly(sound->cueSource());

  // Each cue starts a burst of sound after silence; its tone tells which cue it is.
  struct Onset {
    int frame;
    double hz;
    bool raceStarted;
  };
  std::vector<Onset> onsets;
  bool loud = false;
  for (int f = 0; f < 60 * 12 && !(race->raceStarted && onsets.size() >= 4); ++f) {
    std::vector<float> s = Frame();
    bool now = Rms(s) > 0.01;
    if (now && !loud) {
      std::vector<float> tone = s;
      for (int k = 0; k < 4; ++k) {
        std::vector<float> more = Frame();
        tone.insert(tone.end(), more.begin(), more.end());
      }
      onsets.push_back({f, ToneHz(tone), race->raceStarted});
      f += 4;
    }
    loud = now;
  }
  ASSERT_EQ(onsets.size(), 4u) << "three beeps and the start cue";
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(onsets[static_cast<size_t>(i)].hz, 880, 60) << "beep " << i;
    EXPECT_FALSE(onsets[static_cast<size_t>(i)].raceStarted);
  }
  EXPECT_NEAR(onsets[3].hz, 1320, 80) << "the start cue";
  EXPECT_TRUE(onsets[3].raceStarted) << "heard as the racers are released";
  for (int i = 1; i < 4; ++i)
    EXPECT_NEAR(onsets[static_cast<size_t>(i)].frame - onsets[static_cast<size_t>(i) - 1].frame, 60,
                3)
        << "one second apart";

  // The music alone: a song, not silence, at the manager's music volume.
  HearOnly(sound->musicSource());
  Frame();
  std::vector<double> levels;
  for (int f = 0; f < 120; ++f) levels.push_back(Rms(Frame()));
  double lowest = levels[0], highest = levels[0];
  for (double l : levels) lowest = std::min(lowest, l), highest = std::max(highest, l);
  EXPECT_GT(highest, 0.02);
  EXPECT_GT(highest, lowest * 1.5) << "beats and notes come and go";
  EXPECT_TRUE(sound->musicSource()->clip->audioDataLoaded());
}

}  // namespace
}  // namespace apex
