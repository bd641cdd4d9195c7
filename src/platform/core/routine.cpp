// The awaitables of timed routines record what they wait for; the runtime resumes them.
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace apex {

namespace {

/// Frame sizes are rounded up to whole grains; frames above the largest class use the heap.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;

struct FreeFrame {
  FreeFrame* next;
};
FreeFrame* freeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

/// Frames of one class are carved from blocks of this many bytes (at least two frames a block),
/// so the first routines of a race fill the free lists in a few allocations, not one each.
constexpr std::size_t kBlockBytes = 4096;
/// The small classes most routines use get their first block together on the first start, so
/// a routine that first runs mid-race finds its frame waiting.
constexpr std::size_t kWarmClasses = 4;

/// Puts a fresh block's frames of class `c` (1-based) on its free list.
void CarveBlock(std::size_t c) {
  std::size_t frameBytes = c * kFrameGrain;
  std::size_t count = std::max<std::size_t>(2, kBlockBytes / frameBytes);
  auto* block = static_cast<unsigned char*>(::operator new(count * frameBytes));
  for (std::size_t i = count; i-- > 0;) {
    auto* f = reinterpret_cast<FreeFrame*>(block + i * frameBytes);
    f->next = freeFrames[c - 1];
    freeFrames[c - 1] = f;
  }
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = FrameClass(size);
  if (c == 0 || c > kFrameClasses) return ::operator new(size);
  static bool warmed = false;
  if (!warmed) {
    warmed = true;
    for (std::size_t k = 1; k <= kWarmClasses; ++k) CarveBlock(k);
  }
  if (!freeFrames[c - 1]) CarveBlock(c);
  FreeFrame* f = freeFrames[c - 1];
  freeFrames[c - 1] = f->next;
  return f;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  std::size_t c = FrameClass(size);
  if (c == 0 || c > kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = freeFrames[c - 1];
  freeFrames[c - 1] = f;
}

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
