// Tileable ground textures made in code when first asked for: asphalt, grass, dirt, mud, sand,
// gravel and concrete, so tracks and terrain are drawn with a surface grain rather than flat
// colour without shipping image files.
#pragma once

#include <memory>
#include <string_view>

#include "platform/render/texture2d.h"

namespace apex {

class GroundTextures {
 public:
  /// The texture for a surface name (matched without case: "Asphalt", "Grass", "Dirt", "Mud",
  /// "Sand", "Gravel", "Concrete"; anything else gets a neutral grey grain). One image per
  /// name for the whole run, shared by every track.
  static std::shared_ptr<Texture2D> Get(std::string_view surface);
  /// The surface's average colour (what the texture is tinted around).
  static Color BaseColor(std::string_view surface);
  /// Side of every ground texture, pixels.
  static constexpr int kSize = 256;
};

}  // namespace apex
