// Where the time of the frames goes, for benchmarks: the frame's phases, the physics step and the
// ray casts, each timed without what runs nested inside it. Off (the default) a section costs a
// branch; the ray casts and physics steps are counted either way.
#pragma once

#include <cstdint>

namespace apex {

class FrameProfile {
 public:
  enum Section : int {
    kFrame,         ///< the frame's own bookkeeping (time, routines, starts, invokes)
    kFixedScripts,  ///< components' FixedUpdate
    kPhysicsStep,   ///< the physics systems' steps and event dispatch, rays excluded
    kRays,          ///< ray casts, wherever they are made
    kUpdate,        ///< components' Update, rays excluded
    kLateUpdate,    ///< components' LateUpdate
    kSceneChanges,  ///< destroys, scene loads, compaction
    kFrameEnd,      ///< frame listeners: drawing, sound
    kCount
  };
  static const char* Name(Section section);

  /// Starts timing from now with every figure at zero.
  static void Start();
  /// Stops timing; the figures stay as they are.
  static void Stop();
  static bool running() { return _running; }
  /// Nanoseconds spent in a section since Start, nested sections left out.
  static uint64_t nanoseconds(Section section) { return _nanos[section]; }
  /// Ray casts and physics steps since Start (counted even while not timing).
  static uint64_t rays() { return _rays; }
  static uint64_t physicsSteps() { return _steps; }

  static void CountRay() { ++_rays; }
  static void CountPhysicsStep() { ++_steps; }

  /// Times a section until it goes out of scope.
  class Scope {
   public:
    explicit Scope(Section section) {
      if (_running) Enter(section);
    }
    ~Scope() {
      if (_entered) Leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    void Enter(Section section);
    void Leave();
    bool _entered = false;
    int _outer = kFrame;
  };

 private:
  static inline bool _running = false;
  static inline int _current = kFrame;
  static inline uint64_t _mark = 0;  ///< clock reading at the last section change
  static inline uint64_t _nanos[kCount] = {};
  static inline uint64_t _rays = 0, _steps = 0;
  static uint64_t Now();
  static void Switch(int to);
};

}  // namespace apex
