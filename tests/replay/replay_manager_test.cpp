// The replay player on a code-built race: which frame each tick shows at every speed, short
// records, pause and speed buttons, leaving and resuming, skid marks and fades.
#include "replay/replay_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "hud/race_ui.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_image.h"
#include "support/race/race_fixture.h"
#include "vehicle/skidmark.h"

namespace apex {
namespace {

using RaceState = RaceManager::RaceState;

class ReplayPlayerTest : public testing::RaceTest {
 protected:
  /// Three racers spawned and held on the grid (the race never starts), a replay manager whose
  /// records hold `frames[i]` frames for racer i, each frame k at x = k (and z = 1000 * i).
  ReplayManager* Recorded(std::vector<int> frames) {
    testing::RaceScene& s = MakeScene();
    s.UseVehicles(10, {10, 10});
    s.race->totalRacers = 3;
    s.race->showStartingGrid = true;
    replay = s.raceObject->AddComponent<ReplayManager>();
    s.Begin();
    StepFrames(2);
    std::vector<Statistics*> racers = testing::RaceScene::Racers();
    EXPECT_EQ(racers.size(), frames.size());
    replay->GetRacersAndStartRecording(racers);
    replay->StopRecording();
    for (size_t i = 0; i < replay->racers.size(); ++i)
      for (int k = 0; k < frames[i]; ++k)
        replay->racers[i].vehicleState.emplace_back(
            Vector3(static_cast<float>(k), 0, 1000.0f * static_cast<float>(i)),
            Quaternion::identity(), Vector3::zero(), Vector3::zero(), 1, 0, 0, 0);
    replay->TotalFrames = replay->GetTotalFrames();
    return replay;
  }
  /// The recorded frame racer i's vehicle shows (its x).
  float Shown(size_t i) const {
    return replay->racers[i].racer->position().x;
  }
  /// Starts playback at `from` with `speed`, then runs `ticks` ticks of playback and returns
  /// the frame shown after each.
  std::vector<int> Play(int from, int speed, int ticks) {
    replay->ViewReplay();
    replay->CurrentFrame = from;
    if (speed != 1) replay->AdjustPlaybackSpeed(speed);
    std::vector<int> shown;
    for (int t = 0; t < ticks; ++t) {
      replay->Playback();
      shown.push_back(replay->CurrentFrame);
    }
    return shown;
  }

  ReplayManager* replay = nullptr;
};

TEST_F(ReplayPlayerTest, NormalSpeedShowsFramesOneToLengthMinusTwoThenRestarts) {
  Recorded({1000, 1000, 1000});
  std::vector<int> shown = Play(0, 1, 1000);
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[997], 998) << "the last frame shown";
  EXPECT_EQ(shown[998], 0) << "then back to the start";
  EXPECT_EQ(shown[999], 1);
  EXPECT_FALSE(replay->racers[0].racer->GetComponent<Rigidbody>()->isKinematic)
      << "at normal speed physics goes on between frames";
  EXPECT_FLOAT_EQ(replay->ReplayPercent, 0.001f);
}

TEST_F(ReplayPlayerTest, SpeedsRewindsAndTheStartOfTheRecording) {
  struct Case {
    int from, speed, ticks;
    std::vector<int> shown;
    int speedAfter;
  };
  const Case cases[] = {
      {900, 3, 34, {}, 3},                 // checked below: 903 ... 996, then 999 restarts
      {10, -1, 9, {9, 8, 7, 6, 5, 4, 3, 2, 3}, 1},  // at 2 the speed returns to 1
      {2, -4, 2, {0, 1}, 1},               // a rewind below the first frame stops on it
      {1, -1, 2, {0, 1}, 1},
      {20, -4, 6, {16, 12, 8, 4, 0, 1}, 1},
      {0, -2, 1, {0}, 1},
  };
  for (const Case& c : cases) {
    Runtime::Get().Reset();
    scene.reset();
    Recorded({1000, 1000, 1000});
    std::vector<int> shown = Play(c.from, c.speed, c.ticks);
    if (c.from == 900) {
      EXPECT_EQ(shown[0], 903);
      EXPECT_EQ(shown[31], 996);
      EXPECT_EQ(shown[32], 0) << "999 is past the last shown frame";
      EXPECT_EQ(shown[33], 3);
    } else {
      EXPECT_EQ(shown, c.shown) << c.from << " at " << c.speed;
    }
    EXPECT_EQ(replay->playbackSpeed(), c.speedAfter) << c.from << " at " << c.speed;
  }
}

TEST_F(ReplayPlayerTest, EverySpeedStaysInsideEachRecord) {
  // Racer 1's record is short, racer 2's is empty: each keeps to what it has.
  Recorded({300, 40, 0});
  const Vector3 untouched = replay->racers[2].racer->position();
  for (int speed : {-4, -2, -1, 2, 3, 4}) {
    for (int from : {0, 1, 2, 3, 39, 40, 150, 296, 297, 298}) {
      replay->ViewReplay();
      replay->CurrentFrame = from;
      if (replay->playbackSpeed() != speed) replay->AdjustPlaybackSpeed(speed);
      for (int t = 0; t < 20; ++t) {
        const int before = replay->CurrentFrame;
        replay->Playback();
        const int frame = replay->CurrentFrame;
        ASSERT_GE(frame, 0) << from << " at " << speed;
        ASSERT_LT(frame, 299) << from << " at " << speed;
        if (replay->playbackSpeed() == 1) continue;  // moved through physics, checked elsewhere
        // The tick that runs past the end restarts instead of showing racer 0 a frame.
        const bool restarted = frame == 0 && before + speed >= 299;
        if (!restarted) {
          EXPECT_FLOAT_EQ(Shown(0), static_cast<float>(frame)) << from << " at " << speed;
        }
        EXPECT_FLOAT_EQ(Shown(1), static_cast<float>(std::min(frame, 39)))
            << "a short record stays on its last frame";
      }
    }
  }
  EXPECT_EQ(replay->racers[2].racer->position(), untouched) << "an empty record is left alone";
}

TEST_F(ReplayPlayerTest, SpeedButtonsAndPause) {
  Recorded({500, 500, 500});
  replay->ViewReplay();
  replay->AdjustPlaybackSpeed(2);
  EXPECT_EQ(replay->playbackSpeed(), 2);
  replay->AdjustPlaybackSpeed(2);
  EXPECT_EQ(replay->playbackSpeed(), 1) << "the same speed twice returns to normal";
  replay->PauseReplay();
  EXPECT_EQ(replay->playbackSpeed(), 0);
  EXPECT_EQ(Time::timeScale, 0);
  const int at = replay->CurrentFrame;
  StepFrames(30);
  EXPECT_EQ(replay->CurrentFrame, at) << "no physics tick, no frame";
  replay->AdjustPlaybackSpeed(2);
  EXPECT_EQ(Time::timeScale, 1) << "a speed button ends the pause";
  EXPECT_EQ(replay->playbackSpeed(), 2);
  replay->PauseReplay();
  replay->PauseReplay();
  EXPECT_EQ(replay->playbackSpeed(), 1);
  EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(ReplayPlayerTest, ExitThenViewContinuesAndClearsSkidMarksOnlyNearTheStart) {
  Recorded({500, 500, 500});
  auto* marks = SceneObject::Create("Skidmarks")->AddComponent<Skidmark>();
  auto markCount = [&] {
    return std::count_if(marks->vertices.begin(), marks->vertices.end(),
                         [](const Vector3& v) { return v != Vector3::zero(); });
  };
  auto addMark = [&] {
    int at = marks->AddSkidMark({1, 0, 1}, Vector3::up(), 1, -1);
    marks->AddSkidMark({1, 0, 3}, Vector3::up(), 1, at);
  };
  addMark();
  ASSERT_GT(markCount(), 0);
  replay->ViewReplay();
  EXPECT_EQ(scene->race->_raceState, RaceState::Replay);
  EXPECT_EQ(markCount(), 0) << "a replay from its start clears the race's marks";
  for (int t = 0; t < 100; ++t) replay->Playback();
  replay->ExitReplay();
  EXPECT_EQ(scene->race->_raceState, RaceState::Complete);
  EXPECT_EQ(replay->replayState, ReplayManager::ReplayState::Playing) << "it runs on behind";
  const int at = replay->CurrentFrame;
  addMark();
  replay->ViewReplay();
  EXPECT_EQ(replay->CurrentFrame, at);
  EXPECT_GT(markCount(), 0) << "marks stay when the replay resumes mid-way";
  replay->Playback();
  EXPECT_EQ(replay->CurrentFrame, at + 1);
}

TEST_F(ReplayPlayerTest, ViewingTakesTheRacersOffWithoutFinishingThem) {
  Recorded({100, 100, 100});
  replay->ViewReplay();
  for (Statistics* racer : testing::RaceScene::Racers()) {
    EXPECT_TRUE(racer->takenOff);
    EXPECT_FALSE(racer->finishedRace);
  }
  ReplayManager* none = replay;
  none->TotalFrames = 0;
  none->replayState = ReplayManager::ReplayState::NONE;
  scene->race->SwitchRaceState(RaceState::Complete);
  none->ViewReplay();
  EXPECT_EQ(scene->race->_raceState, RaceState::Complete) << "nothing recorded: ignored";
}

TEST_F(ReplayPlayerTest, TheRestartFadeNeedsTheHudsFadeImage) {
  Recorded({100, 100, 100});
  auto* hud = AddService<RaceUI>("HUD");
  replay->ViewReplay();
  replay->CurrentFrame = 50;
  replay->RestartReplay();  // no fade image: no fade, no fault
  EXPECT_EQ(replay->CurrentFrame, 0);
  auto* fade = SceneObject::Create("Fade")->AddComponent<UIImage>();
  fade->color = {0, 0, 0, 0};
  hud->screenFade = fade;
  replay->RestartReplay();
  StepFrames(1);
  EXPECT_GT(fade->color.a, 0.9f) << "the fade starts from black";
}

}  // namespace
}  // namespace apex
