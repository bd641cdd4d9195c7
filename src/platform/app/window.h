// The game window: an SDL2 window with an OpenGL 3.3 core context (GLES 3.0 when core is not
// offered), resizable, with a fullscreen toggle and vsync. Works off-screen with
// SDL_VIDEODRIVER=offscreen (Mesa gives a real GL context without a display).
//
// Typical wiring:
//   Window window;  window.Open("Apex", 1280, 720);
//   Renderer renderer;  renderer.Init();
//   UIOverlay ui;  ui.Init(window.sdlWindow(), window.glContext(), window.gles());
//   window.AddEventHandler([&](const SDL_Event& e) { ui.HandleEvent(e); });
//   RenderSystem draw(window, renderer);  draw.overlay = [&] { ui.Draw(renderer); };
// and either InputDevices::Get().AddEventObserver([&](const SDL_Event& e) {
// window.HandleEvent(e); }) when the input system polls SDL, or window.PollEvents() each frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/render/render_surface.h"

union SDL_Event;
struct SDL_Window;

namespace apex {

struct WindowOptions {
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
  /// Not shown on screen (tests); rendering still works.
  bool hidden = false;
  /// Ask for GLES 3.0 straight away (devices without desktop GL, and tests of that path);
  /// the default in builds made with APEX_GLES, whose UI backend only speaks GLES. The
  /// environment variable APEX_GLES=1 asks for it too, in any build.
#if defined(APEX_GLES) && APEX_GLES
  bool gles = true;
#else
  bool gles = false;
#endif
};

class Window : public RenderSurface {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  /// Whether SDL can open windows here: false without SDL_VIDEODRIVER when neither DISPLAY nor
  /// WAYLAND_DISPLAY is set; otherwise whether SDL's video starts, on a driver that shows
  /// windows (an off-screen or dummy driver counts only when SDL_VIDEODRIVER names it).
  static bool IsDisplayAvailable();

  /// Opens the window and makes its GL context current. The error says what failed.
  Status Open(const std::string& title, int width, int height, const WindowOptions& options = {});
  void Close();
  bool isOpen() const { return _window != nullptr; }
  /// The context is OpenGL ES (the fallback) rather than desktop GL.
  bool gles() const { return _gles; }
  SDL_Window* sdlWindow() const { return _window; }
  void* glContext() const { return _context; }

  void SetFullscreen(bool on);
  bool fullscreen() const { return _fullscreen; }
  void ToggleFullscreen() { SetFullscreen(!_fullscreen); }
  /// Returns whether the driver accepted the swap interval.
  bool SetVSync(bool on);

  /// Reacts to one SDL event (resize, close, F11 or Alt+Return for fullscreen), then hands it
  /// to the handlers in the order they were added.
  void HandleEvent(const SDL_Event& e);
  void AddEventHandler(std::function<void(const SDL_Event&)> handler);
  /// Polls and handles every pending SDL event. Only for programs where nothing else polls
  /// SDL (the input system does once started; then route its events to HandleEvent).
  void PollEvents();
  /// The user closed the window.
  bool quitRequested() const { return _quit; }

  void DrawableSize(int& width, int& height) const override;
  void Present() override;

 private:
  void UpdateScreenSize();
  /// The quality level seen last; a change applies the new level's vsync.
  int _qualityLevel = -1;
  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  bool _gles = false;
  bool _fullscreen = false;
  bool _quit = false;
  bool _videoStarted = false;
  std::vector<std::function<void(const SDL_Event&)>> _handlers;
};

}  // namespace apex
