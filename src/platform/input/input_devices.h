// Feeds the input state each frame: injected events always, and a device backend's events
// (SdlInput's keyboard, mouse, touch, game-controller and sensor events) once one is started.
#pragma once

#include <functional>

#include "platform/core/runtime.h"

namespace apex {

class InputDevices : public FrameListener {
 public:
  /// The one instance; joins the frame loop when first used.
  static InputDevices& Get();
  ~InputDevices() override;
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  /// Called every frame after the injected events are applied, to read a backend's events;
  /// null for none (injection only, as in a headless run).
  void SetEventSource(std::function<void()> poll);

  void BeginFrame() override;
  void TimeAdvanced() override;

 private:
  InputDevices();

  std::function<void()> _poll;
};

}  // namespace apex
