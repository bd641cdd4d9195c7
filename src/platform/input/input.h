// The game's view of its input devices: named axes and buttons from the input settings, keys,
// mouse, touches and the accelerometer, as they stand for the current frame. Devices (or tests,
// through the Inject functions) feed it between frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/core/result.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"
#include "platform/input/input_axis.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"

namespace apex {

class Input {
 public:
  /// The axis value, -1..1, ramped by the definitions' gravity and sensitivity (keys) or read
  /// from the controller past its dead zone. 0, with one error logged, for an unknown name.
  static float GetAxis(std::string_view name);
  /// The same without ramping: -1, 0 or 1 from keys; controller values past the dead zone.
  static float GetAxisRaw(std::string_view name);
  /// A positive key or the controller button of the definition is held.
  static bool GetButton(std::string_view name);
  /// One of them went down / up this frame.
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);

  static bool GetKey(KeyCode key);
  /// True for exactly the one frame in which the key went down (or up).
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  /// Any key, mouse button or controller button is held / went down this frame.
  static bool anyKey();
  static bool anyKeyDown();

  /// Pixels from the bottom-left corner of the window; z is 0.
  static Vector3 mousePosition();
  /// Button 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Mouse wheel notches turned this frame: y > 0 away from the user (up), x > 0 to the right.
  static Vector2 mouseScrollDelta();

  /// Fingers on the screen this frame. Without a touch screen the left mouse button acts as
  /// finger 0.
  static int touchCount();
  /// Touch `index` (0..touchCount-1) of this frame; a default touch for a bad index.
  static Touch GetTouch(int index);
  /// The pull of gravity on the device in units of standard gravity, along the screen as shown
  /// (x right, y up the screen, z out of the screen): lying flat face up reads (0, 0, -1),
  /// held upright (0, -1, 0), and tilting the right edge down gives x > 0. Zero without a
  /// sensor.
  static Vector3 acceleration();
  /// Names of the connected game controllers, in the order they were connected.
  static const std::vector<std::string>& GetJoystickNames();

  /// Replaces the axis and button definitions with those of an input settings document
  /// ({"axes": [...]}). A bad document changes nothing; the error names `fileName`, the JSON
  /// path and the problem.
  static Status LoadSettings(const Json& settings, const std::string& fileName);
  /// Reads and applies an input settings file.
  static Status LoadSettingsFile(const std::string& path);
  static const std::vector<InputAxis>& axes();
  /// The definitions name this axis or button.
  static bool HasAxis(std::string_view name);

  /// Tests and headless runs: the key is pressed or released from the next frame on.
  static void InjectKey(KeyCode key, bool down);
  /// A controller axis by its mapping name ("leftx", "triggerright", ...), -1..1 (triggers
  /// 0..1), held until changed.
  static void InjectControllerAxis(std::string_view axis, float value);
  /// A controller button by its mapping name ("a", "start", "leftshoulder", ...).
  static void InjectControllerButton(std::string_view button, bool down);
  /// A finger event in pixels from the bottom-left corner; Began, Moved, Ended or Canceled.
  static void InjectTouch(int fingerId, const Vector2& position, TouchPhase phase);
  static void InjectAcceleration(const Vector3& gravityUnits);
  static void InjectMousePosition(const Vector2& pixels);
  /// Wheel notches turned in the next frame (y > 0 up).
  static void InjectMouseScroll(const Vector2& notches);

  /// Sets every axis value back to 0 (e.g. after a pause menu).
  static void ResetInputAxes();
  /// Forgets every held key, axis, touch, controller and pending event; the definitions stay.
  static void Reset();

 private:
  friend class InputDevices;
};

}  // namespace apex
