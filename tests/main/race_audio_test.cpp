// Race sound through OpenAL's loopback device: the engine note rises with speed, and the mix is
// silent while the race is paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/opponent_control.h"
#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/motorbike_controller.h"
#include "platform/audio/audio_source.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

constexpr int kRate = 44100;

class RaceAudioTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    EngineSetup::RegisterEngineTypes();
    RegisterGameTypes();
    Content::Clear();
    Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
    ASSERT_TRUE(EngineSetup::LoadSettings());
    ContentSceneLoader::Install();
    Store::SetMain(Store::OpenMemory());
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
    Content::Clear();
    RuntimeTest::TearDown();
  }
  /// One frame of simulation, then the same span of mixed sound; returns the sound.
  std::vector<float> FrameWithSound() {
    StepFrames(1);
    std::vector<float> out(static_cast<size_t>(kRate / 60) * 2);
    loopback->RenderSamples(out.data(), kRate / 60);
    return out;
  }
  /// Sign changes per second of the left channel over `seconds` of racing.
  double CrossingsPerSecond(float seconds, double* peak) {
    long crossings = 0;
    float last = 0;
    *peak = 0;
    int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; ++f) {
      std::vector<float> s = FrameWithSound();
      for (size_t i = 0; i < s.size(); i += 2) {
        if ((s[i] > 0) != (last > 0)) ++crossings;
        last = s[i];
        *peak = std::max(*peak, static_cast<double>(std::fabs(s[i])));
      }
    }
    return static_cast<double>(crossings) / seconds;
  }
  OpenALAudioDevice* loopback = nullptr;
};

// The engine's fundamental in Hz, from the sign changes of the left channel after a low-pass
// filter that leaves the fundamental (60 Hz at pitch 1) and removes the rumble and harmonics.
double EngineNote(const std::vector<float>& stereo) {
  const double k = 1 - std::exp(-2 * 3.14159265 * 140.0 / kRate);
  double a = 0, b = 0, last = 0;
  long crossings = 0;
  for (size_t i = 0; i < stereo.size(); i += 2) {
    a += k * (stereo[i] - a);
    b += k * (a - b);
    if (i > 0 && (b > 0) != (last > 0)) ++crossings;
    last = b;
  }
  return static_cast<double>(crossings) * kRate / static_cast<double>(stereo.size()) ;
}

TEST_F(RaceAudioTest, EngineNoteRisesWithSpeedAndPauseIsSilent) {
  ASSERT_TRUE(SceneManager::LoadScene("Coastline"));
  StepFrames(2);  // the load, then the racers spawn
  RaceManager* race = RaceManager::instance;
  ASSERT_NE(race, nullptr);
  SceneObject* player = SceneObject::FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  player->GetComponent<Statistics>()->AIMode();
  auto* controller = player->GetComponent<Motorbike_Controller>();
  ASSERT_NE(controller, nullptr);
  AudioSource* engine = controller->engineAudioSource.get();
  ASSERT_NE(engine, nullptr);
  // Only the engine is heard, so the measured note is the engine's.
  for (AudioSource* s : Object::FindObjectsOfType<AudioSource>())
    if (s != engine) s->mute = true;
  for (int i = 0; i < 60 * 12 && !race->raceStarted; ++i) FrameWithSound();
  ASSERT_TRUE(race->raceStarted);

  struct Sample {
    float speed, pitch;
    int gear;
    double hz;
  };
  std::vector<Sample> samples;
  for (int k = 0; k < 24; ++k) {
    std::vector<float> window;
    for (int f = 0; f < 15; ++f) {
      std::vector<float> s = FrameWithSound();
      window.insert(window.end(), s.begin(), s.end());
    }
    samples.push_back({controller->currentSpeed, static_cast<float>(engine->pitch),
                       controller->currentGear, EngineNote(window)});
  }
  // The note heard follows the source's pitch: 60 Hz at pitch 1 ...
  // (a window in which the gear changed heard two pitches, so those are left out).
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    if (s.gear != samples[i - 1].gear) continue;
    EXPECT_NEAR(s.hz / (60 * s.pitch), 1.0, 0.1) << "pitch " << s.pitch << " heard " << s.hz;
  }
  // ... and within a gear the pitch rises as the speed does.
  int rising = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const Sample& a = samples[i - 1];
    const Sample& b = samples[i];
    // The pitch eases towards its target, so the sample right after a shift still falls.
    if (a.gear != b.gear || b.speed < a.speed + 1 || (i > 1 && samples[i - 2].gear != a.gear))
      continue;
    EXPECT_GE(b.pitch, a.pitch) << "speed " << a.speed << " -> " << b.speed << " in gear " << a.gear;
    rising += b.hz > a.hz;
  }
  EXPECT_GT(rising, 2) << "the heard note rises with speed within a gear";

  double peak = 0;
  race->PauseRace();
  ASSERT_EQ(race->_raceState, RaceManager::RaceState::Paused);
  CrossingsPerSecond(0.25f, &peak);  // let the mixer settle on the new listener volume
  CrossingsPerSecond(0.5f, &peak);
  EXPECT_LT(peak, 1e-4) << "paused races are silent";
}

}  // namespace
}  // namespace apex
