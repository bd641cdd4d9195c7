// Base of images the renderer samples: size, filtering, wrapping and the GPU names it made.
#pragma once

#include <cstdint>

#include "platform/core/asset.h"

namespace apex {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

/// GPU object names owned by a texture; filled in by the renderer, zero headless.
struct GpuTextureNames {
  uint32_t texture = 0;
  uint32_t framebuffer = 0;
  uint32_t depthBuffer = 0;
  uint64_t uploadedVersion = ~uint64_t{0};
  int width = 0, height = 0;  ///< size the GPU storage was made with
  float anisotropy = 0;       ///< anisotropic samples the texture was last set to
  /// Which renderer made the names; names of another (or a closed) renderer are never used.
  uint64_t owner = 0;
};

class Texture : public Asset {
 public:
  static constexpr const char* kAssetType = "Texture";
  Texture() = default;
  /// A copy shares no GPU storage with the original.
  Texture(const Texture& other);
  Texture& operator=(const Texture&) = delete;
  ~Texture() override;

  int width() const { return _width; }
  int height() const { return _height; }
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  /// Anisotropic samples asked for when seen at a slant (ground, road), 1..16; the quality
  /// level's `anisotropicFiltering` caps it, and drivers without the feature ignore it.
  int anisoLevel = 1;
  /// Bumped whenever the pixels change, so the renderer re-uploads.
  uint64_t version() const { return _version; }
  void MarkChanged() { ++_version; }

  /// The renderer's bookkeeping; game code leaves it alone.
  mutable GpuTextureNames gpu;
  /// Set by the renderer: frees GPU names of textures that die (called from the destructor).
  static inline void (*releaseGpu)(const GpuTextureNames&) = nullptr;
  /// Lets the renderer drop GPU names it freed itself (context loss, shutdown).
  void ForgetGpu() const { gpu = {}; }

 protected:
  int _width = 0, _height = 0;
  uint64_t _version = 0;
};

}  // namespace apex
