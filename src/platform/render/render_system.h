// The frame listener that draws: at the end of every frame it renders every enabled camera by
// depth, then the overlay (the UI), optionally saves a screenshot, and presents the surface.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/core/runtime.h"
#include "platform/render/render_surface.h"
#include "platform/render/renderer.h"

namespace apex {

class RenderSystem : public FrameListener {
 public:
  /// Joins the runtime's frame loop; `surface` and `renderer` must outlive it.
  RenderSystem(RenderSurface& surface, Renderer& renderer);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  /// Drawn after the cameras (the UI layer).
  std::function<void()> overlay;
  /// Frames are drawn and presented only while set (a screenshot's warm-up frames skip them).
  bool drawing = true;
  /// Saves the next finished frame as a PNG, before it is presented.
  void RequestScreenshot(std::string file) { _screenshot = std::move(file); }
  /// The result of the last screenshot written (or refused).
  const Status& screenshotStatus() const { return _screenshotStatus; }

  /// Renders and presents one frame now (also what EndFrame does).
  void DrawFrame();
  void EndFrame() override { DrawFrame(); }

 private:
  RenderSurface& _surface;
  Renderer& _renderer;
  std::string _screenshot;
  Status _screenshotStatus;
  std::vector<uint8_t> _pixels;
};

}  // namespace apex
