// Font loading for the UI atlas.
#include "platform/ui/ui_font.h"

#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/debug.h"

namespace apex {

// The override comes first, then a non-empty APEX_FONT, then the default path.
std::string UIFont::path() {
  if (!_override.empty()) return _override;
  if (const char* env = std::getenv("APEX_FONT"); env && *env) return env;
  return kDefaultPath;
}

ImFont* UIFont::Load(ImFontAtlas& atlas) {
  // Inclusive first and last pairs ended by 0. Static because ImGui keeps the pointer, not a copy,
  // until the atlas is built.
  static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0xFFFD, 0xFFFD, 0};
  std::string file = path();
  std::error_code ec;
  // With an error code, a failed lookup returns false instead of throwing.
  if (std::filesystem::is_regular_file(file, ec)) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    if (ImFont* font = atlas.AddFontFromFileTTF(file.c_str(), kBakeSize, &config, kRanges))
      return font;
  }
  Debug::LogWarning("UI: cannot read the font \"" + file + "\"; using the built-in font");
  ImFontConfig config;
  config.SizePixels = 13;
  return atlas.AddFontDefault(&config);
}

}  // namespace apex
