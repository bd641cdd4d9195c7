// The frame's input: injected events applied at the start of every frame, then the events of a
// device backend when one is started (SdlInput), and the axes ramped as time advances.
#include "platform/input/input_devices.h"

#include "platform/core/time.h"
#include "platform/input/input_state.h"

namespace apex {

InputDevices& InputDevices::Get() {
  static InputDevices devices;
  return devices;
}

InputDevices::InputDevices() {
  InputState::Get();  // made before this, so it outlives it
  Runtime::Get().AddFrameListener(this);
}

InputDevices::~InputDevices() { Runtime::Get().RemoveFrameListener(this); }

void InputDevices::SetEventSource(std::function<void()> poll) { _poll = std::move(poll); }

void InputDevices::BeginFrame() {
  InputState::Get().BeginFrame();
  if (_poll) _poll();
}

void InputDevices::TimeAdvanced() { InputState::Get().UpdateAxes(Time::unscaledDeltaTime); }

}  // namespace apex
