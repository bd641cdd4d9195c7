// The frame-rate read-out: its text and colour per rate, its update interval, and paused frames.
#include "hud/framerate_counter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/time.h"
#include "platform/ui/ui_text.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class FramerateCounterTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    MakeCounter(0.5f);
  }
  /// A new read-out that starts counting with the next frame.
  void MakeCounter(float updateInterval) {
    Runtime::Get().Reset();
    SceneObject* o = SceneObject::Create("FPS", false);
    text = o->AddComponent<UIText>();
    counter = o->AddComponent<FramerateCounter>();
    counter->updateInterval = updateInterval;
    o->SetActive(true);
  }
  UIText* text = nullptr;
  FramerateCounter* counter = nullptr;
};

constexpr Color kGreen{0, 1, 0, 1}, kYellow{1, 235.0f / 255, 4.0f / 255, 1}, kRed{1, 0, 0, 1};

TEST_F(FramerateCounterTest, ShowsTheRateAsAWholeNumberColouredByRange) {
  struct Case {
    float fps;
    const char* shown;
    Color color;
  };
  // A first measurement of exactly 30 or 20 keeps the colour it starts with: transparent.
  const Case cases[] = {
      {60, "60 FPS", kGreen},       {25, "25 FPS", kYellow},    {15, "15 FPS", kRed},
      {144, "144 FPS", kGreen},     {24.5f, "24 FPS", kYellow}, {30, "30 FPS", {0, 0, 0, 0}},
      {20, "20 FPS", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MakeCounter(0.5f);
    StepFrames(static_cast<int>(std::ceil(c.fps)), 1.0f / c.fps);  // about two updates
    EXPECT_EQ(text->text, c.shown);
    EXPECT_EQ(text->color, c.color);
  }
}

TEST_F(FramerateCounterTest, ExactlyThirtyOrTwentyKeepsTheColourBefore) {
  StepFrames(8, 1.0f / 16);  // half a second at 16: red
  EXPECT_EQ(text->color, kRed);
  StepFrames(30, 1.0f / 30);
  EXPECT_EQ(text->text, "30 FPS");
  EXPECT_EQ(text->color, kRed);
  StepFrames(32, 1.0f / 64);
  EXPECT_EQ(text->color, kGreen);
  StepFrames(20, 1.0f / 20);
  EXPECT_EQ(text->text, "20 FPS");
  EXPECT_EQ(text->color, kGreen);
}

// Frame times of 1/64 s and 1/16 s add up exactly, so the updates fall on known frames.
TEST_F(FramerateCounterTest, UpdatesOncePerIntervalOfGameTime) {
  MakeCounter(1);
  StepFrames(32, 1.0f / 64);
  EXPECT_EQ(text->text, "") << "half the interval has passed";
  StepFrames(32, 1.0f / 64);
  EXPECT_EQ(text->text, "64 FPS");
  StepFrames(24, 1.0f / 16);  // 1.5 s: one update, after 1 s, of these frames alone
  EXPECT_EQ(text->text, "16 FPS");
}

TEST_F(FramerateCounterTest, PausedFramesAreNotCountedAndTheReadOutStandsStill) {
  StepFrames(32, 1.0f / 64);
  EXPECT_EQ(text->text, "64 FPS");
  StepFrames(10, 1.0f / 64);
  Time::timeScale = 0;
  StepFrames(120, 1.0f / 64);
  EXPECT_EQ(text->text, "64 FPS");
  Time::timeScale = 1;
  StepFrames(22, 1.0f / 64);
  EXPECT_EQ(text->text, "64 FPS") << "the paused frames add no 0 / 0 to the rate";
  StepFrames(16, 1.0f / 32);
  EXPECT_EQ(text->text, "32 FPS");
}

TEST_F(FramerateCounterTest, SlowedTimeStillShowsTheRealRate) {
  Time::timeScale = 0.5f;
  StepFrames(64, 1.0f / 64);
  EXPECT_EQ(text->text, "64 FPS");
}

TEST_F(FramerateCounterTest, WithoutATextOnItsObjectItSaysSoAndDoesNothing) {
  SceneObject* bare = SceneObject::Create("Bare");
  bare->AddComponent<FramerateCounter>();
  EXPECT_TRUE(log.Contains("FramerateCounter: no text widget on \"Bare\"", LogLevel::Error));
  StepFrames(60);
}

}  // namespace
}  // namespace apex
