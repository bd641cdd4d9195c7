// SDL2 window and GL context creation with the GLES fallback, events and presenting.
#include "platform/app/window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/core/debug.h"
#include "platform/render/quality_settings.h"
#include "platform/render/screen.h"

namespace apex {
namespace {

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL reads these attributes when the window and context are created, so this must run before each
// attempt. The reset clears what an earlier attempt asked for.
void SetAttributes(bool gles) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

}  // namespace

Window::~Window() { Close(); }

// Starts video just long enough to learn which driver SDL chose. SDL counts subsystem starts, so
// the matching quit does not stop video that a window already uses.
bool Window::IsDisplayAvailable() {
  bool driverAsked = EnvSet("SDL_VIDEODRIVER");
  if (!driverAsked && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // When the display named cannot be reached SDL falls back to drivers that draw nowhere a
  // player can see; only a driver asked for by name may be one of those.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver ? driver : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driverAsked) return true;
  return !name.empty() && name != "offscreen" && name != "dummy" && name != "evdev";
}

Status Window::Open(const std::string& title, int width, int height, const WindowOptions& options) {
  if (_window) return Error{"window: already open"};
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return Error{std::string("window: cannot start video: ") + SDL_GetError()};
  // Records that this window holds one start of the video subsystem, which Close has to give back
  // exactly once.
  _videoStarted = true;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  width = width > 0 ? width : Screen::kDefaultWidth;
  height = height > 0 ? height : Screen::kDefaultHeight;
  std::string why;
  // Desktop GL 3.3 core first; GLES 3.0 where that is all the driver offers.
  // APEX_GLES=1 (the --gles option) asks for GLES from outside, as the tests' second run does.
  const char* glesEnv = std::getenv("APEX_GLES");
  // An empty value or "0" does not force GLES, but any other text does.
  const bool forceGles = options.gles || (glesEnv && *glesEnv && std::string(glesEnv) != "0");
  for (bool gles : {false, true}) {
    if (forceGles && !gles) continue;
    SetAttributes(gles);
    // Each attempt creates a new window, because the GL attributes take effect at window creation
    // and cannot be changed on an existing one.
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!_window) {
      why = SDL_GetError();
      continue;
    }
    _context = SDL_GL_CreateContext(_window);
    // An attempt counts only when the context is both created and made current. Otherwise both
    // objects are destroyed and cleared, so the next pass and the check after the loop see a null
    // window.
    if (_context && SDL_GL_MakeCurrent(_window, _context) == 0) {
      _gles = gles;
      break;
    }
    why = SDL_GetError();
    if (_context) SDL_GL_DeleteContext(_context);
    _context = nullptr;
    SDL_DestroyWindow(_window);
    _window = nullptr;
  }
  // Video is released here, so a failed Open leaves the object closed and it can be called again.
  // The message carries the error of the last attempt only.
  if (!_window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _videoStarted = false;
    return Error{"window: no OpenGL 3.3 or GLES 3.0 context: " + why};
  }
  _fullscreen = options.fullscreen;
  SetVSync(options.vsync);
  // Remembering the current level keeps Present from replacing the vsync chosen in the options
  // until the quality level really changes.
  _qualityLevel = QualitySettings::GetQualityLevel();
  UpdateScreenSize();
  _quit = false;
  return {};
}

// The context goes before the window it was made for. Each step is guarded and its state cleared,
// so the destructor can follow an explicit Close. Event handlers stay registered.
void Window::Close() {
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  _context = nullptr;
  _window = nullptr;
  if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  _videoStarted = false;
}

void Window::SetFullscreen(bool on) {
  if (!_window) return;
  // When SDL refuses, both _fullscreen and Screen::fullScreen keep their old values and still
  // match the window.
  if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Debug::LogWarning(std::string("window: cannot change fullscreen: ") + SDL_GetError());
    return;
  }
  _fullscreen = on;
  Screen::fullScreen = on;
  UpdateScreenSize();
}

bool Window::SetVSync(bool on) {
  if (!_window) return false;
  if (!on) return SDL_GL_SetSwapInterval(0) == 0;
  // Adaptive vsync where offered, plain vsync otherwise.
  return SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
}

void Window::UpdateScreenSize() {
  int w = 0, h = 0;
  // The size is in pixels, which on a high-DPI display can exceed the window's size. A zero size,
  // as from a closed window, leaves the last Screen size standing.
  DrawableSize(w, h);
  if (w > 0 && h > 0) {
    Screen::width = w;
    Screen::height = h;
  }
}

void Window::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      _quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED)
        UpdateScreenSize();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) _quit = true;
      break;
    case SDL_KEYDOWN:
      // Holding the key would otherwise switch back and forth. The break leaves only the switch,
      // so handlers still receive repeated keys.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11 ||
          (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
        ToggleFullscreen();
      break;
    default:
      break;
  }
  for (size_t i = 0; i < _handlers.size(); ++i) _handlers[i](e);
}

void Window::AddEventHandler(std::function<void(const SDL_Event&)> handler) {
  _handlers.push_back(std::move(handler));
}

void Window::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Window::DrawableSize(int& width, int& height) const {
  // With no window open the caller gets 0 by 0 rather than untouched variables.
  width = height = 0;
  if (_window) SDL_GL_GetDrawableSize(_window, &width, &height);
}

void Window::Present() {
  if (!_window) return;
  // Compared at every present, so a level changed anywhere takes effect by the next swap. The new
  // level's vSyncCount then replaces whatever SetVSync was last given.
  if (QualitySettings::GetQualityLevel() != _qualityLevel) {
    _qualityLevel = QualitySettings::GetQualityLevel();
    SetVSync(QualitySettings::current().vSyncCount > 0);
  }
  SDL_GL_SwapWindow(_window);
}

}  // namespace apex
