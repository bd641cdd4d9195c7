// Where the time of the frames goes.
#include "platform/core/frame_profile.h"

#include <chrono>

namespace apex {

// Splits elapsed time among sections with one shared current section and one clock mark. Switch
// charges the time since the mark to the section being left, so a nested scope pauses its outer
// one. Scopes opened before Start record nothing.
const char* FrameProfile::Name(Section section) {
  switch (section) {
    case kFrame: return "frame";
    case kFixedScripts: return "fixed_scripts";
    case kPhysicsStep: return "physics_step";
    case kRays: return "rays";
    case kUpdate: return "update";
    case kLateUpdate: return "late_update";
    case kSceneChanges: return "scene_changes";
    case kFrameEnd: return "frame_end";
    case kCount: break;
  }
  return "?";
}

uint64_t FrameProfile::Now() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void FrameProfile::Start() {
  for (uint64_t& n : _nanos) n = 0;
  _rays = 0;
  _steps = 0;
  _current = kFrame;
  _mark = Now();
  _running = true;
}

void FrameProfile::Stop() {
  if (!_running) return;
  // Charges the stretch since the last switch, which would otherwise be missing from the figures.
  Switch(kFrame);
  _running = false;
}

void FrameProfile::Switch(int to) {
  uint64_t now = Now();
  _nanos[_current] += now - _mark;
  _mark = now;
  _current = to;
}

void FrameProfile::Scope::Enter(Section section) {
  _entered = true;
  _outer = _current;
  Switch(section);
}

void FrameProfile::Scope::Leave() {
  // A scope can outlive Stop; this check keeps it from adding time to figures already closed.
  if (_running) Switch(_outer);
}

}  // namespace apex
