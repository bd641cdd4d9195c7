// Timed routines: C++20 coroutines a component starts, which wait in scaled or real seconds,
// for the next frame or for the next fixed step, and end with their component.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace apex {

enum class RoutineWait : uint8_t { None, Frame, ScaledSeconds, RealSeconds, FixedUpdate, Routine };

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double until = 0;          ///< clock value (scaled or real) at which a timed wait ends
    int64_t frame = 0;         ///< frame on which the routine suspended
    uint64_t waitingFor = 0;   ///< routine id awaited
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
    /// The coroutine frames come from free lists by size, so starting routines in a running
    /// race allocates nothing once as many of a size have run at once as ever do.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _handle(h) {}
  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_handle) _handle.destroy();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (_handle) _handle.destroy();
  }

  /// Hands the coroutine to the scheduler, which owns it from then on.
  Handle Release() { return std::exchange(_handle, {}); }

 private:
  Handle _handle;
};

/// Names a started routine; awaiting it waits until that routine has ended.
struct RoutineHandle {
  uint64_t id = 0;
  bool valid() const { return id != 0; }
  constexpr bool operator==(const RoutineHandle&) const = default;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

/// Waits the given seconds of scaled time (stopped while the time scale is 0).
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

/// Waits the given seconds of real time (goes on while paused).
struct WaitForSecondsRealtime {
  float seconds;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

/// Continues on the next frame, after that frame's updates.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

/// Continues after the next fixed step's physics and its callbacks.
struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace apex
