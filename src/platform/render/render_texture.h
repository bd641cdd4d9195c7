// An off-screen colour image with an optional depth buffer that cameras render into.
#pragma once

#include <string>

#include "platform/render/texture.h"

namespace apex {

class RenderTexture : public Texture {
 public:
  static constexpr const char* kAssetType = "RenderTexture";
  const char* assetType() const override { return kAssetType; }

  /// Sizes below 1 become 1; `depthBits` is 0 (no depth), 16 or 24.
  RenderTexture(int width, int height, int depthBits = 16);

  int depth() const { return _depthBits; }
  /// Changing the size drops the GPU storage; it is made again at the next render.
  void SetSize(int width, int height);
  bool isPowerOfTwo = false;
  /// Never written to content files (planar reflections and other run-time targets).
  bool dontSave = false;
  /// True once the renderer has made the GPU storage.
  bool IsCreated() const { return gpu.framebuffer != 0; }

 private:
  int _depthBits = 16;
};

}  // namespace apex
