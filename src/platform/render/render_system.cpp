// End-of-frame drawing, screenshots and presenting.
#include "platform/render/render_system.h"

namespace apex {

RenderSystem::RenderSystem(RenderSurface& surface, Renderer& renderer)
    : _surface(surface), _renderer(renderer) {
  Runtime::Get().AddFrameListener(this);
}

RenderSystem::~RenderSystem() { Runtime::Get().RemoveFrameListener(this); }

void RenderSystem::DrawFrame() {
  if (!drawing) return;
  int w = 0, h = 0;
  _surface.DrawableSize(w, h);
  if (w <= 0 || h <= 0) return;  // minimised
  _renderer.RenderFrame(w, h);
  if (overlay) overlay();
  if (!_screenshot.empty()) {
    _renderer.ReadPixels(0, 0, w, h, _pixels);
    // What the screen shows is opaque, whatever alpha the blending left behind.
    for (size_t i = 3; i < _pixels.size(); i += 4) _pixels[i] = 255;
    _screenshotStatus = Renderer::WritePng(_screenshot, w, h, _pixels);
    _screenshot.clear();
  }
  _surface.Present();
}

}  // namespace apex
