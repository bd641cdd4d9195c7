// The UI and 3-D text font: DejaVu Sans found at run time (overridable), loaded into an ImGui
// font atlas; falls back to ImGui's built-in font when the file is missing.
#pragma once

#include <string>

struct ImFont;
struct ImFontAtlas;

namespace apex {

class UIFont {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  /// Pixel height the glyphs are rasterised at; text of other sizes is scaled from it.
  static constexpr float kBakeSize = 48;

  /// The font file in use: SetPath's, else $APEX_FONT, else kDefaultPath.
  static std::string path();
  static void SetPath(std::string file) { _override = std::move(file); }
  /// Adds the font to the atlas (Latin, Latin-1, Latin Extended-A and U+FFFD) and returns it;
  /// logs one line and returns the built-in font when the file cannot be read.
  static ImFont* Load(ImFontAtlas& atlas);

 private:
  static inline std::string _override;
};

}  // namespace apex
