// Draws every enabled canvas into a Dear ImGui draw list, in canvas order and hierarchy order:
// images (with fills, tints and rotation), texts, and the built-in parts of widgets.
#pragma once

#include <functional>

#include "platform/render/texture.h"

struct ImDrawList;
struct ImFont;

namespace apex {

class UIDrawer {
 public:
  /// GPU texture name for a texture, 0 when it cannot be drawn (headless).
  using TextureResolver = std::function<unsigned(const Texture&)>;

  /// Draws into `list` (pixel coordinates, y down, as ImGui uses) with `font`; the screen size
  /// comes from Screen.
  static void Draw(ImDrawList& list, ImFont& font, const TextureResolver& resolve);
};

}  // namespace apex
