// SDL event translation into keys, mouse, fingers, controllers and the accelerometer.
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/debug.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_state.h"

namespace apex {
namespace {

// Translates SDL events into calls on InputState. Start brings up SDL's controller and sensor
// subsystems and installs Poll as the event source of InputDevices, which runs it each frame after
// the injected events. Poll drains SDL's queue; Handle maps each event through the From functions,
// whose None results the state ignores, and then the observers see it. Screen positions are turned
// from SDL's top-left origin to a bottom-left one using the stored window size. Controller handles
// are kept here and pad state in InputState, matched by SDL's instance id. Stop undoes what Start
// set up.
KeyCode FromSdlKey(SDL_Keycode k) {
  // The offset works because both SDL and KeyCode list the letters without gaps: SDLK_c is 2 past
  // SDLK_a and gives KeyCode::C. The ranges below rely on the same, so those KeyCode runs must
  // stay contiguous.
  if (k >= SDLK_a && k <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  // Function keys above F12 have no KeyCode and end up as None.
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  // SDL places keypad 0 after keypad 9, while KeyCode has Keypad0 first, so 0 cannot join this
  // range and has its own case.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_CLEAR:
      return KeyCode::Clear;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_PAUSE:
      return KeyCode::Pause;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_KP_0:
      return KeyCode::Keypad0;
    case SDLK_KP_PERIOD:
      return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE:
      return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY:
      return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS:
      return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS:
      return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER:
      return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS:
      return KeyCode::KeypadEquals;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_EQUALS:
      return KeyCode::Equals;
    case SDLK_LEFTBRACKET:
      return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET:
      return KeyCode::RightBracket;
    case SDLK_BACKSLASH:
      return KeyCode::Backslash;
    case SDLK_SEMICOLON:
      return KeyCode::Semicolon;
    case SDLK_QUOTE:
      return KeyCode::Quote;
    case SDLK_BACKQUOTE:
      return KeyCode::BackQuote;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_CAPSLOCK:
      return KeyCode::CapsLock;
    case SDLK_NUMLOCKCLEAR:
      return KeyCode::Numlock;
    case SDLK_SCROLLLOCK:
      return KeyCode::ScrollLock;
    case SDLK_PRINTSCREEN:
      return KeyCode::Print;
    // Two different SDL keys share the one Menu code.
    case SDLK_MENU:
    case SDLK_APPLICATION:
      return KeyCode::Menu;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_LGUI:
      return KeyCode::LeftCommand;
    case SDLK_RGUI:
      return KeyCode::RightCommand;
    // SetKey refuses None, so an unmapped key does not even count for anyDown.
    default:
      return KeyCode::None;
  }
}

// SDL numbers the middle button before the right one, whereas Mouse1 is right and Mouse2 is
// middle, so the buttons are matched by name rather than by offset.
KeyCode FromSdlMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT:
      return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE:
      return KeyCode::Mouse2;
    case SDL_BUTTON_X1:
      return KeyCode::Mouse3;
    case SDL_BUTTON_X2:
      return KeyCode::Mouse4;
    default:
      return KeyCode::None;
  }
}

// SDL's axis and button numbering, in the order of our enums (which skip "none").
GamepadAxis FromSdlAxis(Uint8 axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return GamepadAxis::TriggerLeft;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return GamepadAxis::TriggerRight;
    // SetPadAxis drops None, so an axis unknown here leaves the pad unchanged.
    default:
      return GamepadAxis::None;
  }
}

// Buttons without a counterpart, such as a controller's touchpad click, become None, which
// SetPadButton drops.
GamepadButton FromSdlButton(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DpadRight;
    case SDL_CONTROLLER_BUTTON_MISC1:
      return GamepadButton::Misc1;
    case SDL_CONTROLLER_BUTTON_PADDLE1:
      return GamepadButton::Paddle1;
    case SDL_CONTROLLER_BUTTON_PADDLE2:
      return GamepadButton::Paddle2;
    case SDL_CONTROLLER_BUTTON_PADDLE3:
      return GamepadButton::Paddle3;
    case SDL_CONTROLLER_BUTTON_PADDLE4:
      return GamepadButton::Paddle4;
    default:
      return GamepadButton::None;
  }
}

}  // namespace

SdlInput& SdlInput::Get() {
  static SdlInput input;
  return input;
}

SdlInput::SdlInput() {
  InputDevices::Get();  // made before this, so it outlives it
}

// InputDevices was constructed first and so is destroyed later, which means Stop can still detach
// from it here.
SdlInput::~SdlInput() { Stop(); }

// Calling it while running is harmless and returns true. On failure no event source is installed
// and _sdl stays false, so it may be tried again.
bool SdlInput::Start() {
  if (_sdl) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    Debug::Log(std::string("Input: SDL could not start controllers and sensors (") +
               SDL_GetError() + "); input comes from injection only");
    return false;
  }
  // Marks that there is something for Stop to undo; Stop returns at once without it.
  _sdl = true;
  // Controllers already plugged in arrive as "added" events on the first poll.
  OpenSensor();
  // The callback holds a plain pointer to this object, so Stop has to remove it before the object
  // goes away.
  InputDevices::Get().SetEventSource([this] { Poll(); });
  return true;
}

// The order matters: polling is detached first, then the handles are closed, and only then are the
// subsystems shut down, since the handles belong to them. A second call does nothing.
void SdlInput::Stop() {
  if (!_sdl) return;
  InputDevices::Get().SetEventSource(nullptr);
  for (void* c : _controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  _controllers.clear();
  if (_sensor) SDL_SensorClose(static_cast<SDL_Sensor*>(_sensor));
  _sensor = nullptr;
  // SDL counts subsystem starts, so these flags must match the ones in Start to keep the count
  // balanced.
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  _sdl = false;
}

// Handle scales finger positions and flips y with these sizes; the lower limit of 1 keeps them
// positive even if a window reports 0.
void SdlInput::SetScreenSize(int width, int height) {
  _width = std::max(1, width);
  _height = std::max(1, height);
}

void SdlInput::AddEventObserver(std::function<void(const SDL_Event&)> observer) {
  _observers.push_back(std::move(observer));
}

// Empties the whole SDL queue in one go, so everything waiting counts for the current frame.
void SdlInput::Poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Handle(e);
    // Observers run in the order they were added and after Handle, so InputState already reflects
    // the event they receive.
    for (size_t i = 0; i < _observers.size(); ++i) _observers[i](e);
  }
}

void SdlInput::Handle(const SDL_Event& e) {
  InputState& s = InputState::Get();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat is not a new press. After InputState::Reset, a repeat from a key still held
      // down would otherwise register as one.
      if (e.key.repeat) break;
      s.SetKey(FromSdlKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers are reported as fingers
      // SDL counts y downwards from the top, the input state upwards from the bottom: in a window
      // 1080 high, y 100 becomes 980.
      s.SetMouse({static_cast<float>(e.motion.x), static_cast<float>(_height - e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      // The button event carries its own position, so a click is placed correctly even when no
      // motion event preceded it.
      s.SetMouse({static_cast<float>(e.button.x), static_cast<float>(_height - e.button.y)});
      s.SetKey(FromSdlMouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // A "flipped" wheel reports turns reversed; notches here always count y > 0 as up.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      s.AddWheel({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse already is finger 0
      // Finger coordinates are fractions of the window: (0.25, 0.25) in an 800 by 600 window
      // becomes (200, 450), y flipped as for the mouse.
      Vector2 at{e.tfinger.x * static_cast<float>(_width),
                 (1 - e.tfinger.y) * static_cast<float>(_height)};
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      s.SetTouch(static_cast<int>(e.tfinger.fingerId), at, phase);
      break;
    }
    // Here which is a device index, valid for opening; in the removal event and in all axis and
    // button events it is the instance id. The two must not be swapped.
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(e.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // Looked up for every event because indexes shift when a controller is removed. An unknown
      // controller gives -1, which SetPadAxis ignores.
      int pad = s.PadIndex(e.caxis.which);
      GamepadAxis axis = FromSdlAxis(e.caxis.axis);
      // SDL's range is -32768 to 32767, so the lowest value would divide to slightly less than -1
      // without the limit.
      s.SetPadAxis(pad, axis, std::max(-1.0f, e.caxis.value / 32767.0f));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      s.SetPadButton(s.PadIndex(e.cbutton.which), FromSdlButton(e.cbutton.button),
                     e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_SENSORUPDATE: {
      // Stays Portrait when SDL reports an unknown orientation. It is read anew for every sensor
      // event, so a turned screen takes effect with the next reading.
      ScreenTurn turn = ScreenTurn::Portrait;
      switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE:
          turn = ScreenTurn::Landscape;
          break;
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
          turn = ScreenTurn::LandscapeFlipped;
          break;
        case SDL_ORIENTATION_PORTRAIT_FLIPPED:
          turn = ScreenTurn::PortraitFlipped;
          break;
        default:
          break;
      }
      s.SetAcceleration(ScreenAcceleration(e.sensor.data, turn));
      break;
    }
    case SDL_WINDOWEVENT:
      // SDL sends this one for size changes made by the program as well as by the user.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        SetScreenSize(e.window.data1, e.window.data2);
      break;
    default:
      break;
  }
}

void SdlInput::OpenController(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  // The device index may change as controllers come and go; the instance id stays the same while
  // connected, so it is the key for everything after this.
  int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (InputState::Get().PadIndex(id) >= 0) {
    SDL_GameControllerClose(c);  // SDL counted it twice; the first handle stays
    return;
  }
  // SDL may return null for the name, and a std::string must not be built from null, hence the
  // fallback below.
  const char* name = SDL_GameControllerName(c);
  _controllers.push_back(c);
  InputState::Get().AddPad(id, name ? name : "Game controller");
}

// The pad is removed first, which releases the buttons it held. The handle is then found by
// comparing instance ids, as the event carries no handle.
void SdlInput::CloseController(int instanceId) {
  InputState::Get().RemovePad(instanceId);
  for (size_t i = 0; i < _controllers.size(); ++i) {
    auto* c = static_cast<SDL_GameController*>(_controllers[i]);
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instanceId) continue;
    SDL_GameControllerClose(c);
    _controllers.erase(_controllers.begin() + static_cast<std::ptrdiff_t>(i));
    // OpenController keeps one handle per instance id, so there is no second match to look for.
    return;
  }
}

// Gives gravity in units of g along the screen's axes, so a device held upright reads y = -1 in
// whichever orientation the picture has. Lying face up, SDL reports about +9.8 on z, which becomes
// -1; z is the same for every turn.
Vector3 SdlInput::ScreenAcceleration(const float sdlData[3], ScreenTurn turn) {
  // SDL measures the push that holds the device up; gravity's pull is its opposite.
  const float x = -sdlData[0] / SDL_STANDARD_GRAVITY;
  const float y = -sdlData[1] / SDL_STANDARD_GRAVITY;
  const float z = -sdlData[2] / SDL_STANDARD_GRAVITY;
  switch (turn) {
    case ScreenTurn::Landscape:  // the device's right edge is the top of the picture
      // With the right edge up, SDL reports +9.8 on its x, so x is -1 and y is 0; the result is
      // (0, -1, 0), straight down the picture.
      return {-y, x, z};
    case ScreenTurn::LandscapeFlipped:  // its left edge is the top
      // With the left edge up the device x is +1 after the sign change, and negating it gives -1
      // for the screen's y again.
      return {y, -x, z};
    case ScreenTurn::PortraitFlipped:
      return {-x, -y, z};
    case ScreenTurn::Portrait:
      break;
  }
  return {x, y, z};
}

// Takes the first accelerometer that opens and moves on to the next if one fails. If none does,
// Start still succeeds and the acceleration changes only through injection.
void SdlInput::OpenSensor() {
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    _sensor = SDL_SensorOpen(i);
    if (_sensor) return;
  }
}

}  // namespace apex
