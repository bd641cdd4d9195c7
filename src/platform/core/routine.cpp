// The awaitables of timed routines record what they wait for; the runtime resumes them.
#include "platform/core/routine.h"

#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace apex {

void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wait = RoutineWait::ScaledSeconds;
  p.until = static_cast<double>(Time::time) + seconds;
  p.frame = Time::frameCount;
}

void WaitForSecondsRealtime::await_suspend(
    std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wait = RoutineWait::RealSeconds;
  p.until = static_cast<double>(Time::realtimeSinceStartup) + seconds;
  p.frame = Time::frameCount;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wait = RoutineWait::Frame;
  p.frame = Time::frameCount;
}

void WaitForFixedUpdate::await_suspend(
    std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wait = RoutineWait::FixedUpdate;
  p.frame = Time::frameCount;
}

bool RoutineHandle::await_ready() const noexcept {
  return !valid() || !Runtime::Get().RoutineRunning(id);
}

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
  auto& p = h.promise();
  p.wait = RoutineWait::Routine;
  p.waitingFor = id;
  p.frame = Time::frameCount;
}

}  // namespace apex
