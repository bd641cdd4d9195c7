// Texture base: copies start without GPU storage; a dying texture hands its names back.
#include "platform/render/texture.h"

namespace apex {

Texture::Texture(const Texture& other)
    : Asset(other),
      filterMode(other.filterMode),
      wrapMode(other.wrapMode),
      anisoLevel(other.anisoLevel),
      _width(other._width),
      _height(other._height),
      _version(other._version) {}

Texture::~Texture() {
  if ((gpu.texture || gpu.framebuffer || gpu.depthBuffer) && releaseGpu) releaseGpu(gpu);
}

}  // namespace apex
