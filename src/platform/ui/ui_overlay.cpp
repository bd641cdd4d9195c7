// ImGui backends (the one file that includes them) and SDL input routing for the widgets.
#include "platform/ui/ui_overlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_drawer.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_font.h"

namespace apex {
namespace {

// Flips y, as the UI's origin is at the bottom: with a height of 1080, y 100 from the top becomes
// 980.
Vector2 FromTopLeft(float x, float y) { return {x, static_cast<float>(Screen::height) - y}; }

// SDL reports window coordinates; the UI works in drawable pixels.
Vector2 WindowToPixels(SDL_Window* window, int x, int y) {
  // The starting values and the checks below keep the divisions away from zero when the window
  // reports no size.
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  // On a high-density display a 1280 wide window may have 2560 drawable pixels; sx is then 2 and x
  // 100 becomes 200.
  float sx = static_cast<float>(Screen::width) / static_cast<float>(ww > 0 ? ww : 1);
  float sy = static_cast<float>(Screen::height) / static_cast<float>(wh > 0 ? wh : 1);
  return FromTopLeft(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
}

}  // namespace

UIOverlay::~UIOverlay() { Shutdown(); }

Status UIOverlay::Init(SDL_Window* window, void* glContext, bool gles) {
  // A second Init on a running overlay succeeds without changing anything.
  if (_context) return {};
  if (!window || !glContext) return Error{"ui: no window to draw on"};
  _context = ImGui::CreateContext();
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the overlay is saved between runs
  // The atlas needs its font before the first frame, when the OpenGL backend builds its texture
  // from it.
  _font = UIFont::Load(*io.Fonts);
  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
    // Shutdown checks which backends have started, so it can also undo this half-finished start.
    Shutdown();
    return Error{"ui: the SDL backend did not start"};
  }
  if (!ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core")) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(_context);
    _context = nullptr;
    return Error{"ui: the OpenGL backend did not start"};
  }
  return {};
}

// Undoes Init in reverse: the backends keep their state in the context's IO, so they must go
// before the context. A null _context makes repeated calls, including the destructor's, do
// nothing.
void UIOverlay::Shutdown() {
  if (!_context) return;
  ImGui::SetCurrentContext(_context);
  if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
  if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(_context);
  _context = nullptr;
  _font = nullptr;
}

void UIOverlay::HandleEvent(const SDL_Event& e) {
  if (!_context) return;
  ImGui::SetCurrentContext(_context);
  // ImGui gets each event as well as the widgets; its answer is not used to hold events back from
  // them.
  ImGui_ImplSDL2_ProcessEvent(&e);
  // Mouse events keep their window id at the same place as e.window, so one lookup serves both;
  // only the mouse cases use the result.
  SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches also arrive as fingers; they are handled there.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      Vector2 p = window
                      ? WindowToPixels(window, e.button.x, e.button.y)
                      : FromTopLeft(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        UIEventSystem::PointerDown(p);
      else
        UIEventSystem::PointerUp(p);
      break;
    }
    case SDL_MOUSEMOTION: {
      // Mouse motion that SDL makes up from a touch is dropped, or one finger would also move the
      // mouse pointer.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Vector2 p = window
                      ? WindowToPixels(window, e.motion.x, e.motion.y)
                      : FromTopLeft(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      UIEventSystem::PointerMove(p);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The reverse case: touches made up from the mouse were already handled as mouse events.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // Every finger is a pointer of its own (ids from 1; the mouse is 0), so one can hold the
      // throttle while another steers.
      auto finger = std::find_if(_fingers.begin(), _fingers.end(),
                                 [&](const auto& f) { return f.first == e.tfinger.fingerId; });
      // Pointer ids only count up and are not reused: fingers get 1 and 2, and if the first lifts
      // and presses again it gets 3.
      if (e.type == SDL_FINGERDOWN && finger == _fingers.end()) {
        _fingers.emplace_back(e.tfinger.fingerId, _nextFinger++);
        finger = _fingers.end() - 1;
      }
      // A move or release of a finger whose press was not recorded is ignored.
      if (finger == _fingers.end()) break;
      int id = finger->second;
      // Finger positions are fractions of the window with y down: 0.25 at a height of 1080 becomes
      // 810.
      Vector2 p{e.tfinger.x * static_cast<float>(Screen::width),
                (1 - e.tfinger.y) * static_cast<float>(Screen::height)};
      if (e.type == SDL_FINGERDOWN) UIEventSystem::PointerDown(p, id);
      if (e.type == SDL_FINGERMOTION) UIEventSystem::PointerMove(p, id);
      if (e.type == SDL_FINGERUP) {
        // id was copied beforehand because erasing invalidates the iterator.
        _fingers.erase(finger);
        UIEventSystem::PointerUp(p, id);
      }
      break;
    }
    case SDL_TEXTINPUT:
      UIEventSystem::TextInput(e.text.text);
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_UP:
          UIEventSystem::Navigate(UIMoveDirection::Up);
          break;
        case SDLK_DOWN:
          UIEventSystem::Navigate(UIMoveDirection::Down);
          break;
        case SDLK_LEFT:
          UIEventSystem::Navigate(UIMoveDirection::Left);
          break;
        case SDLK_RIGHT:
          UIEventSystem::Navigate(UIMoveDirection::Right);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          // Alt+Return is left out, and key repeats are skipped so that holding Return does not
          // switch an input field's editing on and off.
          if (!(e.key.keysym.mod & KMOD_ALT) && !e.key.repeat) UIEventSystem::Submit();
          break;
        case SDLK_ESCAPE:
          if (!e.key.repeat) UIEventSystem::Cancel();
          break;
        case SDLK_BACKSPACE:
          // Repeats are let through here, so holding the key keeps deleting.
          UIEventSystem::Backspace();
          break;
        default:
          break;
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // The left stick moves the focus as the d-pad does: once per push past half way, again
      // only after it came back near the middle.
      const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      // The right stick and the triggers do not move the focus.
      if (!x && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
      const float v = static_cast<float>(e.caxis.value) / 32767.0f;
      int& held = x ? _stickX : _stickY;
      // Between 0.3 and 0.5 the old state is kept, so jitter near the threshold cannot repeat a
      // move: 0.6 gives 1, falling to 0.4 keeps 1, and 0.2 gives 0. A jump straight to -0.6 gives
      // -1 and counts as a new push.
      int pushed = v > 0.5f ? 1 : (v < -0.5f ? -1 : (v > -0.3f && v < 0.3f ? 0 : held));
      if (pushed == held) break;
      held = pushed;
      // Coming back to the middle only readies the axis for the next push.
      if (pushed == 0) break;
      // Stick y grows downwards.
      UIEventSystem::Navigate(x ? (pushed > 0 ? UIMoveDirection::Right : UIMoveDirection::Left)
                                : (pushed > 0 ? UIMoveDirection::Down : UIMoveDirection::Up));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          UIEventSystem::Navigate(UIMoveDirection::Up);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          UIEventSystem::Navigate(UIMoveDirection::Down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          UIEventSystem::Navigate(UIMoveDirection::Left);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          UIEventSystem::Navigate(UIMoveDirection::Right);
          break;
        case SDL_CONTROLLER_BUTTON_A:
          UIEventSystem::Submit();
          break;
        case SDL_CONTROLLER_BUTTON_B:
          UIEventSystem::Cancel();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void UIOverlay::Draw(Renderer& renderer) { Draw(renderer, nullptr); }

void UIOverlay::Draw(Renderer& renderer, const std::function<void()>& windows) {
  if (!_context) return;
  ImGui::SetCurrentContext(_context);
  // Both backends start their frame before ImGui::NewFrame. On the first frame this one also
  // creates the font texture, whose TexID is read below.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Draw in drawable pixels, the space the canvases are laid out in.
  io.DisplaySize = ImVec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
  // The SDL backend has just filled in the size in window units, so both values are replaced after
  // it and before ImGui::NewFrame reads them. The size is already in pixels, hence a scale of 1.
  io.DisplayFramebufferScale = ImVec2(1, 1);
  ImGui::NewFrame();
  renderer.SetFont(_font, static_cast<unsigned>(reinterpret_cast<intptr_t>(io.Fonts->TexID)));
  // The background list lies behind all ImGui windows, so the canvases stay below whatever
  // `windows` opens.
  UIDrawer::Draw(*ImGui::GetBackgroundDrawList(), *_font,
                 [&renderer](const Texture& t) { return renderer.TextureName(t); });
  // ImGui windows can only be built between NewFrame and Render.
  if (windows) windows();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace apex
