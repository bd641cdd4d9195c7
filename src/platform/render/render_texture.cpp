// Render textures: size changes release the GPU storage so the renderer rebuilds it.
#include "platform/render/render_texture.h"

#include <algorithm>

namespace apex {

RenderTexture::RenderTexture(int width, int height, int depthBits) {
  _width = std::max(1, width);
  _height = std::max(1, height);
  _depthBits = depthBits <= 0 ? 0 : (depthBits <= 16 ? 16 : 24);
}

void RenderTexture::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == _width && height == _height) return;
  _width = width;
  _height = height;
  MarkChanged();
}

}  // namespace apex
