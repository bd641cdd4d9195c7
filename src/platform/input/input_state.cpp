// Frame bookkeeping of the input: edges that last one frame, controller merging, finger
// phases, pointer-as-finger, and axis ramping.
#include "platform/input/input_state.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

// Which value of two an axis shows: the larger magnitude; the first on a tie.
float Stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

}  // namespace

// Looks the key up in a table whose rows follow the order of the GamepadButton enum, not of the
// keys: Back is value 5 and gives JoystickButton6, while Guide is value 6 and gives
// JoystickButton14. A button inserted into the enum needs its row at the same position.
KeyCode GamepadButtonKey(GamepadButton button) {
  // The numbering of the common desktop controller layout, so JoystickButton0 is "a".
  static constexpr KeyCode kKeys[] = {KeyCode::None,
                                      KeyCode::JoystickButton0,
                                      KeyCode::JoystickButton1,
                                      KeyCode::JoystickButton2,
                                      KeyCode::JoystickButton3,
                                      KeyCode::JoystickButton6,
                                      KeyCode::JoystickButton14,
                                      KeyCode::JoystickButton7,
                                      KeyCode::JoystickButton8,
                                      KeyCode::JoystickButton9,
                                      KeyCode::JoystickButton4,
                                      KeyCode::JoystickButton5,
                                      KeyCode::JoystickButton10,
                                      KeyCode::JoystickButton11,
                                      KeyCode::JoystickButton12,
                                      KeyCode::JoystickButton13,
                                      KeyCode::JoystickButton15,
                                      KeyCode::JoystickButton16,
                                      KeyCode::JoystickButton17,
                                      KeyCode::JoystickButton18,
                                      KeyCode::JoystickButton19};
  // Catches a missing or surplus row, but not two rows in the wrong order.
  static_assert(std::size(kKeys) == static_cast<size_t>(GamepadButton::kCount));
  // A negative value turns into a huge size_t here, so the single upper bound below rejects it
  // too.
  auto i = static_cast<size_t>(button);
  return i < std::size(kKeys) ? kKeys[i] : KeyCode::None;
}

InputState& InputState::Get() {
  static InputState state;
  return state;
}

// The reserved sizes only spare allocations in ordinary frames; they are not limits, and the
// vectors still grow past them.
InputState::InputState() {
  _pads.reserve(8);
  // The injected pad must exist from the start, because Apply addresses it by index and MergePads
  // reads it along with the others.
  _pads.push_back(Pad{-1, "", {}, {}});
  _touches.reserve(16);
  _endNextFrame.reserve(16);
  _mouseTouch.reserve(1);
  _queue.reserve(64);
  _applying.reserve(64);
}

// Returns devices, edges, queued events and ramps to their starting state but keeps the axis
// definitions. Only the injected pad survives, so PadIndex finds no real controller until AddPad
// is called again.
void InputState::Reset() {
  _held = {};
  _down = {};
  _up = {};
  _heldCount = 0;
  _anyDown = false;
  _pads.resize(1);
  _pads[0] = Pad{-1, "", {}, {}};
  _padAxes = {};
  _joystickNames.clear();
  _touches.clear();
  _endNextFrame.clear();
  _mouseTouch.clear();
  _wheel = {};
  // Both positions are cleared together; otherwise the next UpdateAxes would see the jump to the
  // origin as pointer movement.
  _mouse = _mouseAtLastFrame = {};
  _acceleration = {};
  _queue.clear();
  ResetAxisValues();
}

// _values runs parallel to _axes, one ramp per definition, so the two must change size together.
// Every ramp restarts at 0.
void InputState::Replace(std::vector<InputAxis> axes) {
  _axes = std::move(axes);
  _values.assign(_axes.size(), 0.0f);
}

void InputState::ResetAxisValues() { std::fill(_values.begin(), _values.end(), 0.0f); }

// The old edges are cleared before the queue is applied, so presses applied here stay visible for
// the whole frame. InputDevices polls its backend right after this, and those events add to the
// same edges.
void InputState::BeginFrame() {
  _down = {};
  _up = {};
  _anyDown = false;
  _wheel = {};
  // Fingers that ended last frame are gone; the others stand still until an event moves them.
  size_t kept = 0;
  // Compacts the list in place. With three touches of which the first has ended, the second moves
  // to slot 0 and the third to slot 1. Since kept never passes i, no entry is overwritten before
  // it has been read.
  for (size_t i = 0; i < _touches.size(); ++i) {
    Touch t = _touches[i];
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    // The flag was set by a finger that lifted in the frame it began; it shows Ended for this one
    // frame and is dropped on the next.
    bool end = _endNextFrame[i];
    t.phase = end ? TouchPhase::Ended : TouchPhase::Stationary;
    t.deltaPosition = {};
    _touches[kept] = t;
    _endNextFrame[kept] = false;
    ++kept;
  }
  _touches.resize(kept);
  _endNextFrame.resize(kept);

  // Events queued while they were applied (an injection from inside a callback) wait a frame.
  _applying.swap(_queue);
  // Queue pushes into the other vector, so a push made during this loop cannot invalidate its
  // iterators. Swapping also lets both vectors keep their capacity.
  for (const Event& e : _applying) Apply(e);
  _applying.clear();
}

// What code means depends on the kind: a KeyCode, an axis, a button or a finger id. For keys and
// buttons any nonzero value means pressed. Controller events go to the injected pad, so they merge
// with real controllers instead of replacing them.
void InputState::Apply(const Event& e) {
  switch (e.kind) {
    case Event::Kind::Key:
      SetKey(static_cast<KeyCode>(e.code), e.value != 0);
      break;
    case Event::Kind::PadAxis:
      SetPadAxis(kInjectedPad, static_cast<GamepadAxis>(e.code), e.value);
      break;
    case Event::Kind::PadButton:
      SetPadButton(kInjectedPad, static_cast<GamepadButton>(e.code), e.value != 0);
      break;
    case Event::Kind::Touch:
      SetTouch(e.code, {e.vector.x, e.vector.y}, e.phase);
      break;
    case Event::Kind::Mouse:
      SetMouse({e.vector.x, e.vector.y});
      break;
    case Event::Kind::Wheel:
      AddWheel({e.vector.x, e.vector.y});
      break;
    case Event::Kind::Acceleration:
      SetAcceleration(e.vector);
      break;
  }
}

// Turns a held state into edges. A press and a release within one frame leave both Down and Up
// true while Held is false, so a short tap is not lost.
void InputState::SetKey(KeyCode key, bool down) {
  if (!Valid(key)) return;
  size_t i = Index(key);
  // Repeating the current state must do nothing: _heldCount would drift otherwise, and MergePads,
  // which reports every button on each change, would raise false edges.
  if (_held[i] == down) return;
  _held[i] = down;
  if (down) {
    _down[i] = true;
    _anyDown = true;
    ++_heldCount;
  } else {
    _up[i] = true;
    --_heldCount;
  }
}

// Callers may pass the -1 that PadIndex returns for an unknown device; it is dropped here, as are
// None and axes out of range.
void InputState::SetPadAxis(int pad, GamepadAxis axis, float value) {
  auto a = static_cast<size_t>(axis);
  if (pad < 0 || pad >= static_cast<int>(_pads.size()) || a == 0 || a >= kAxisCount) return;
  // Must come before the clamp, which would let a NaN through. An infinite value also becomes 0,
  // not full deflection.
  if (!std::isfinite(value)) value = 0;
  bool trigger = axis == GamepadAxis::TriggerLeft || axis == GamepadAxis::TriggerRight;
  _pads[static_cast<size_t>(pad)].axes[a] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
  MergePads();
}

// Stores the state for this pad alone; the shared key changes only through MergePads, which weighs
// it against the other pads.
void InputState::SetPadButton(int pad, GamepadButton button, bool down) {
  auto b = static_cast<size_t>(button);
  if (pad < 0 || pad >= static_cast<int>(_pads.size()) || b == 0 || b >= kButtonCount) return;
  _pads[static_cast<size_t>(pad)].buttons[b] = down;
  MergePads();
}

// Every controller drives the same buttons and axes: a button is held while any controller
// holds it, and an axis reads the controller that pushes it furthest.
void InputState::MergePads() {
  for (size_t a = 1; a < kAxisCount; ++a) {
    float v = 0;
    // Pads at 0.4 and -0.7 give -0.7. With 0.5 and -0.5 the earlier pad wins, since Stronger keeps
    // its first argument on a tie.
    for (const Pad& p : _pads) v = Stronger(v, p.axes[a]);
    _padAxes[a] = v;
  }
  for (size_t b = 1; b < kButtonCount; ++b) {
    bool held = false;
    for (const Pad& p : _pads) held = held || p.buttons[b];
    // SetKey reacts only to a change, so the Up edge comes when the last controller holding the
    // button lets go.
    SetKey(GamepadButtonKey(static_cast<GamepadButton>(b)), held);
  }
}

// Adding a known id changes nothing and returns its present index. Real pads and _joystickNames
// grow together: the pad at index i has its name at i - 1, because the injected pad has no entry
// there.
int InputState::AddPad(int id, std::string name) {
  int existing = PadIndex(id);
  if (existing >= 0) return existing;
  _pads.push_back(Pad{id, name, {}, {}});
  _joystickNames.push_back(std::move(name));
  return static_cast<int>(_pads.size()) - 1;
}

// Later pads move down one index, so an index must not be kept across a removal; look it up again
// with PadIndex.
void InputState::RemovePad(int id) {
  int i = PadIndex(id);
  // An unknown id gives -1 and stops here, which also keeps the injected pad from being erased.
  if (i <= kInjectedPad) return;
  _pads.erase(_pads.begin() + i);
  _joystickNames.erase(_joystickNames.begin() + (i - 1));
  MergePads();  // what it held is released
}

// The search starts after the injected pad, so its id of -1 can never be matched.
int InputState::PadIndex(int id) const {
  for (size_t i = 1; i < _pads.size(); ++i)
    if (_pads[i].id == id) return static_cast<int>(i);
  return -1;
}

// None reads 0, so a definition without a controller axis gets no controller share in PadValue.
float InputState::PadAxis(GamepadAxis axis) const {
  auto a = static_cast<size_t>(axis);
  return a > 0 && a < kAxisCount ? _padAxes[a] : 0.0f;
}

// Events other than Began for a finger that is not listed are ignored. _touches and _endNextFrame
// are parallel and must grow and shrink together.
void InputState::SetTouch(int fingerId, const Vector2& position, TouchPhase phase) {
  auto it = std::find_if(_touches.begin(), _touches.end(),
                         [&](const Touch& t) { return t.fingerId == fingerId; });
  if (phase == TouchPhase::Began) {
    if (it != _touches.end()) return;  // already down
    _touches.push_back(Touch{fingerId, position, {}, TouchPhase::Began});
    _endNextFrame.push_back(false);
    return;
  }
  if (it == _touches.end() || phase == TouchPhase::Stationary) return;
  size_t i = static_cast<size_t>(it - _touches.begin());
  // Movement adds up over the events of a frame: going from 10 to 13 and then to 18 gives 3 + 5 =
  // 8. BeginFrame sets it back to zero.
  it->deltaPosition += position - it->position;
  it->position = position;
  if (phase == TouchPhase::Moved) {
    // A finger that lands and moves in the same frame still reads Began, so readers do not miss
    // the start.
    if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
  } else if (it->phase == TouchPhase::Began) {
    // A tap inside one frame still shows its Began frame; it ends on the next.
    _endNextFrame[i] = true;
  } else {
    // The touch stays listed with this phase until the next BeginFrame drops it.
    it->phase = phase;
  }
}

// Real fingers hide the pointer finger entirely; the two are never mixed. The result refers to
// live state that changes with the next events, so copy it to keep it.
const std::vector<Touch>& InputState::touches() const {
  if (!_touches.empty()) return _touches;
  return _mouseTouch;
}

// Opposite keys held together cancel to 0, which UpdateAxes treats like no key at all. Unset keys
// are None, which Held reports as not held.
float InputState::KeyTarget(const InputAxis& a) const {
  bool positive =
      Held(a.positiveKey) || Held(a.altPositiveKey) || Held(GamepadButtonKey(a.gamepadButton));
  bool negative = Held(a.negativeKey) || Held(a.altNegativeKey);
  return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

// Rescaling avoids a jump at the edge of the dead zone: with deadZone 0.2, a reading of -0.6 gives
// (0.6 - 0.2) / 0.8 = 0.5, returned as -0.5.
float InputState::PadValue(const InputAxis& a) const {
  float v = PadAxis(a.gamepadAxis);
  // The upper limit keeps the divisor below from reaching 0.
  float dead = std::clamp(a.deadZone, 0.0f, 0.999f);
  float magnitude = std::fabs(v);
  if (magnitude <= dead) return 0;
  return std::copysign((magnitude - dead) / (1 - dead), v);
}

// Inverts after the stronger source is chosen, so keys and controller flip alike. The index is not
// checked and must be below axes().size().
float InputState::AxisValue(size_t i) const {
  const InputAxis& a = _axes[i];
  float v = Stronger(_values[i], PadValue(a));
  return a.invert ? -v : v;
}

// Uses the key target itself, so keys give exactly -1, 0 or 1 at once; the controller part is the
// same as in AxisValue.
float InputState::RawValue(size_t i) const {
  const InputAxis& a = _axes[i];
  float v = Stronger(KeyTarget(a), PadValue(a));
  return a.invert ? -v : v;
}

// Meant to run once per frame, after BeginFrame and the device poll, as it reads the edges and
// moves the pointer's reference position. With sensitivity 3 and a 0.1 second frame, a held key
// moves its ramp by 0.3.
void InputState::UpdateAxes(float seconds) {
  for (size_t i = 0; i < _axes.size(); ++i) {
    const InputAxis& a = _axes[i];
    // The ramped key value is kept un-inverted; invert only flips what is read.
    float keys = _values[i];
    float target = KeyTarget(a);
    if (target != 0) {
      // The product is negative only when the ramp lies on the other side of 0: at 0.8 with target
      // -1 the ramp restarts from 0.
      if (a.snap && keys * target < 0) keys = 0;
      // A negative sensitivity counts as 0, so the ramp stands still instead of running away from
      // its target.
      keys = Mathf::MoveTowards(keys, target, std::max(0.0f, a.sensitivity) * seconds);
    } else {
      keys = Mathf::MoveTowards(keys, 0, std::max(0.0f, a.gravity) * seconds);
    }
    _values[i] = keys;
  }

  // The pointer stands in for finger 0 while no real finger is down.
  _mouseTouch.clear();
  bool held = Held(KeyCode::Mouse0), pressed = Down(KeyCode::Mouse0),
       released = Up(KeyCode::Mouse0);
  // On the release frame the button is no longer held, yet a touch is still needed to show Ended.
  if (held || released) {
    Touch t{0, _mouse, _mouse - _mouseAtLastFrame, TouchPhase::Stationary};
    // The travel before the press was not made by a finger, so the delta starts at zero.
    if (pressed) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = {};
    } else if (released) {
      t.phase = TouchPhase::Ended;
    } else if (t.deltaPosition != Vector2{}) {
      t.phase = TouchPhase::Moved;
    }
    _mouseTouch.push_back(t);
  }
  // Updated even while no button is held, so a delta covers one frame's movement only.
  _mouseAtLastFrame = _mouse;
}

}  // namespace apex
