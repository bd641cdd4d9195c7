// The UI on screen: Dear ImGui with its SDL2 and OpenGL3 backends draws the canvases over the
// rendered cameras, and SDL mouse, touch, keyboard and gamepad events drive the widgets.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/result.h"

union SDL_Event;
struct SDL_Window;
struct ImFont;
struct ImGuiContext;

namespace apex {

class Renderer;

class UIOverlay {
 public:
  UIOverlay() = default;
  UIOverlay(const UIOverlay&) = delete;
  UIOverlay& operator=(const UIOverlay&) = delete;
  ~UIOverlay();

  /// Needs the window's GL context current.
  Status Init(SDL_Window* window, void* glContext, bool gles);
  void Shutdown();
  bool initialized() const { return _context != nullptr; }

  /// Feeds ImGui and turns pointer, touch, key and controller events into widget events.
  void HandleEvent(const SDL_Event& e);
  /// One ImGui frame: the canvases, then the draw data rendered with GL. Also hands the font
  /// to the renderer for 3-D text.
  void Draw(Renderer& renderer);
  /// The same, with `windows` run inside the ImGui frame after the canvases (debug windows such
  /// as the inspector).
  void Draw(Renderer& renderer, const std::function<void()>& windows);
  ImFont* font() const { return _font; }

 private:
  ImGuiContext* _context = nullptr;
  ImFont* _font = nullptr;
  /// Fingers down now: SDL's finger id and the pointer id given to it.
  std::vector<std::pair<long long, int>> _fingers;
  int _nextFinger = 1;
  /// The left stick's pushed direction per axis (-1, 0, 1), so one push moves the focus once.
  int _stickX = 0, _stickY = 0;
};

}  // namespace apex
