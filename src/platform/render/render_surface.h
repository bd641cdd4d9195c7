// Where frames end up: the window (or an off-screen stand-in) the render system draws onto.
#pragma once

namespace apex {

class RenderSurface {
 public:
  virtual ~RenderSurface() = default;
  /// Size of the drawable area in pixels.
  virtual void DrawableSize(int& width, int& height) const = 0;
  /// Shows the finished frame.
  virtual void Present() = 0;
};

}  // namespace apex
