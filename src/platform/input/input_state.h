// The input's frame state behind the Input API: keys with their edges, controllers, touches,
// pointer, accelerometer and the ramped axis values. Written by InputDevices only.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/vector2.h"
#include "platform/core/vector3.h"
#include "platform/input/input_axis.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"

namespace apex {

class InputState {
 public:
  static InputState& Get();

  static constexpr int kAxisCount = static_cast<int>(GamepadAxis::kCount);
  static constexpr int kButtonCount = static_cast<int>(GamepadButton::kCount);
  /// Controller 0 is the one tests inject into; real controllers follow.
  static constexpr int kInjectedPad = 0;

  struct Pad {
    int id = 0;  ///< the device's instance id; -1 for the injected pad
    std::string name;
    std::array<float, kAxisCount> axes{};
    std::array<bool, kButtonCount> buttons{};
  };

  /// Something that happened since the last frame, applied at the start of the next one.
  struct Event {
    enum class Kind { Key, PadAxis, PadButton, Touch, Mouse, Wheel, Acceleration } kind = Kind::Key;
    int code = 0;
    float value = 0;
    Vector3 vector;
    TouchPhase phase = TouchPhase::Began;
  };

  /// Start of a frame: edges of the last frame end, ended touches go, queued events apply.
  void BeginFrame();
  /// Once the frame time is known and devices are read: ramps the axis values by `seconds` and
  /// derives the pointer finger.
  void UpdateAxes(float seconds);
  void Queue(const Event& e) { _queue.push_back(e); }
  void Apply(const Event& e);

  void SetKey(KeyCode key, bool down);
  void SetPadAxis(int pad, GamepadAxis axis, float value);
  void SetPadButton(int pad, GamepadButton button, bool down);
  /// A real controller came or went (`id` = device instance id); returns its pad index.
  int AddPad(int id, std::string name);
  void RemovePad(int id);
  int PadIndex(int id) const;
  void SetTouch(int fingerId, const Vector2& position, TouchPhase phase);
  void SetMouse(const Vector2& pixels) { _mouse = pixels; }
  /// Wheel turns add up within a frame; the sum counts for that frame only.
  void AddWheel(const Vector2& notches) { _wheel += notches; }
  void SetAcceleration(const Vector3& v) { _acceleration = v; }

  void Reset();
  void Replace(std::vector<InputAxis> axes);

  // Reading.
  bool Held(KeyCode k) const { return Valid(k) && _held[Index(k)]; }
  bool Down(KeyCode k) const { return Valid(k) && _down[Index(k)]; }
  bool Up(KeyCode k) const { return Valid(k) && _up[Index(k)]; }
  bool anyHeld() const { return _heldCount > 0; }
  bool anyDown() const { return _anyDown; }
  float PadAxis(GamepadAxis axis) const;
  Vector2 mouse() const { return _mouse; }
  Vector2 wheel() const { return _wheel; }
  Vector3 acceleration() const { return _acceleration; }
  const std::vector<Touch>& touches() const;
  const std::vector<std::string>& joystickNames() const { return _joystickNames; }
  const std::vector<InputAxis>& axes() const { return _axes; }
  /// The value of definition `i`: ramped keys or the controller, whichever is further out.
  float AxisValue(size_t i) const;
  /// The value of definition `i` without ramping.
  float RawValue(size_t i) const;
  void ResetAxisValues();

 private:
  InputState();
  static bool Valid(KeyCode k) { return k > KeyCode::None && k < KeyCode::kCount; }
  static size_t Index(KeyCode k) { return static_cast<size_t>(k); }
  float KeyTarget(const InputAxis& a) const;
  float PadValue(const InputAxis& a) const;
  void MergePads();

  std::array<bool, kKeyCodeCount> _held{}, _down{}, _up{};
  int _heldCount = 0;
  bool _anyDown = false;
  std::vector<Pad> _pads;
  std::array<float, kAxisCount> _padAxes{};
  std::vector<std::string> _joystickNames;
  std::vector<Touch> _touches;      ///< real fingers
  std::vector<bool> _endNextFrame;  ///< a finger that began and ended within one frame
  std::vector<Touch> _mouseTouch;   ///< the pointer standing in for a finger
  Vector2 _mouse, _mouseAtLastFrame;
  Vector2 _wheel;  ///< wheel notches this frame
  Vector3 _acceleration;
  std::vector<InputAxis> _axes;
  std::vector<float> _values;
  std::vector<Event> _queue, _applying;
};

}  // namespace apex
