// Timed routines and repeating calls under scaled, paused and real time.
#include <vector>

#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Starts coroutines on a component and checks when they resume, either by counting steps or by
// storing clock readings in marks. StartRoutine runs a routine at once up to its first wait; from
// then on the frames stepped by the test move it along. Time checks allow one frame of 1/60 s,
// because a wait can end no sooner than the first frame after it runs out.
class Waiter : public Component {
  APEX_COMPONENT(Waiter)

 public:
  std::vector<float> marks;
  int steps = 0;
  Routine Scaled() {
    marks.push_back(Time::time);
    co_await WaitForSeconds(1);
    marks.push_back(Time::time);
  }
  Routine Real() {
    co_await WaitForSecondsRealtime(1);
    marks.push_back(Time::realtimeSinceStartup);
  }
  // Counts before waiting, so starting the routine already gives 1. Fixed counts after its wait
  // and starts from 0.
  Routine Frames() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
  Routine Fixed() {
    for (;;) {
      co_await WaitForFixedUpdate();
      ++steps;
    }
  }
  Routine Child() {
    co_await WaitForSeconds(0.5f);
    // Negative marks cannot be mistaken for clock readings; their order shows that the child
    // finished before the parent went on.
    marks.push_back(-1);
  }
  Routine Parent() {
    co_await StartRoutine(Child());
    marks.push_back(-2);
  }
};

class RoutineTest : public testing::RuntimeTest {
 protected:
  Waiter* Make() { return SceneObject::Create("W")->AddComponent<Waiter>(); }
};

TEST_F(RoutineTest, ScaledWaitStopsWhilePaused) {
  Waiter* w = Make();
  w->StartRoutine(w->Scaled());
  ASSERT_EQ(w->marks.size(), 1u) << "runs up to its first wait at once";
  RunSeconds(0.5f);
  Time::timeScale = 0;
  RunSeconds(2);
  EXPECT_EQ(w->marks.size(), 1u);
  Time::timeScale = 1;
  // Scaled time has now run for 0.5 + 0.6 = 1.1 s, past the wait of 1 s; the 2 s of pause do not
  // count.
  RunSeconds(0.6f);
  ASSERT_EQ(w->marks.size(), 2u);
  EXPECT_NEAR(w->marks[1], 1.0f, 1.0f / 60 + 1e-4f);
}

TEST_F(RoutineTest, RealtimeWaitGoesOnWhilePaused) {
  Waiter* w = Make();
  Time::timeScale = 0;
  w->StartRoutine(w->Real());
  RunSeconds(1.05f);
  ASSERT_EQ(w->marks.size(), 1u);
  EXPECT_NEAR(w->marks[0], 1.0f, 1.0f / 60 + 1e-4f);
}

TEST_F(RoutineTest, FrameAndFixedWaits) {
  Waiter* w = Make();
  w->StartRoutine(w->Frames());
  StepFrames(5);
  // One step at the start and one for each of the 5 frames.
  EXPECT_EQ(w->steps, 6);
  Waiter* f = Make();
  f->StartRoutine(f->Fixed());
  StepFrames(3, 0.04f);
  // 3 frames of 0.04 s hold 6 fixed steps of 0.02 s.
  EXPECT_EQ(f->steps, 6);
}

TEST_F(RoutineTest, StopAndAwaitAnotherRoutine) {
  Waiter* w = Make();
  RoutineHandle h = w->StartRoutine(w->Frames());
  StepFrames(2);
  w->StopRoutine(h);
  StepFrames(3);
  // One at the start and two from frames; the three frames after the stop add nothing.
  EXPECT_EQ(w->steps, 3);
  w->StartRoutine(w->Parent());
  RunSeconds(0.6f);
  EXPECT_EQ(w->marks, (std::vector<float>{-1, -2}));
}

TEST_F(RoutineTest, RoutineEndsWithItsObject) {
  Waiter* w = Make();
  w->StartRoutine(w->Frames());
  StepFrames(1);
  w->gameObject()->SetActive(false);
  w->gameObject()->SetActive(true);
  StepFrames(3);
  // Still the 2 steps from before the deactivation: activating the object again does not revive
  // the routine.
  EXPECT_EQ(w->steps, 2) << "deactivation stops routines";
  w->StartRoutine(w->Scaled());
  Object::Destroy(w->gameObject());
  RunSeconds(2);  // must not resume into the destroyed component
  SUCCEED();
}

TEST_F(RoutineTest, InvokeRepeatingFirstAndInterval) {
  Waiter* w = Make();
  std::vector<float> calls;
  w->InvokeRepeating([&] { calls.push_back(Time::time); }, 0.1f, 0.5f);
  RunSeconds(1.2f);
  // Calls are due at 0.1, 0.6 and 1.1 s; the next, at 1.6 s, lies beyond the 1.2 s that are run.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NEAR(calls[0], 0.1f, 1.0f / 60 + 1e-4f);
  EXPECT_NEAR(calls[1], 0.6f, 1.0f / 60 + 1e-4f);
  EXPECT_NEAR(calls[2], 1.1f, 1.0f / 60 + 1e-4f);
  w->CancelInvoke();
  RunSeconds(1);
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace apex
