// SDL's keyboard, mouse, touch, game-controller and sensor events fed to the input state every
// frame once started; apart from the input library so that programs without a window load no
// SDL.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/vector3.h"

union SDL_Event;

namespace apex {

class SdlInput {
 public:
  static SdlInput& Get();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  /// Starts SDL's game-controller and sensor subsystems (no window needed) and from then on
  /// polls SDL's events every frame; keyboard and mouse events arrive once a window exists.
  /// When SDL cannot start, says so in one log line and input comes from injection only.
  bool Start();
  void Stop();
  bool started() const { return _sdl; }

  /// Window size in pixels, for turning SDL's top-left positions into bottom-left ones.
  void SetScreenSize(int width, int height);
  /// Every SDL event polled is also handed to `observer` (window, UI and text input code), in
  /// the order the observers were added.
  void AddEventObserver(std::function<void(const SDL_Event&)> observer);

  /// How the screen is turned against the device's natural (portrait) orientation, as SDL
  /// reports it.
  enum class ScreenTurn { Portrait, Landscape, LandscapeFlipped, PortraitFlipped };
  /// An accelerometer reading as the game reads it: SDL's one (m/s^2 along the device's own
  /// portrait axes, pointing away from the earth) turned into the pull of gravity in units of
  /// standard gravity along the screen as shown: x right, y up the screen, z out of the screen.
  /// Tilting the right edge of the picture down reads x > 0 in every orientation.
  static Vector3 ScreenAcceleration(const float sdlData[3], ScreenTurn turn);

 private:
  SdlInput();
  /// Reads every waiting SDL event (the input devices' event source while started).
  void Poll();
  void Handle(const SDL_Event& e);
  void OpenController(int deviceIndex);
  void CloseController(int instanceId);
  void OpenSensor();

  bool _sdl = false;
  int _width = 1920, _height = 1080;
  std::vector<void*> _controllers;  ///< SDL_GameController handles, owned here
  void* _sensor = nullptr;          ///< the accelerometer, if any
  std::vector<std::function<void(const SDL_Event&)>> _observers;
};

}  // namespace apex
