// Cairo drawing with DejaVu loaded through FreeType from the file the UI uses.
#include "report/cairo_canvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/ui/ui_font.h"

namespace apex {
namespace {

// Draws filled rectangles, lines and text into one in-memory Cairo image, which can then be read
// pixel by pixel or saved as a PNG. The constructor makes the image, paints the background and
// loads the fonts; all later drawing goes through the same Cairo context. Drawing calls set the
// colour, line width or font they need, so they don't rely on what an earlier call left behind.
// Reading pixels and saving both flush the surface first.
const cairo_user_data_key_t kFaceKey{};

/// One FreeType library for the process: font faces made from it may outlive any canvas in
/// Cairo's font cache, so it is never closed.
FT_Library Library() {
  // Runs once, on first use. A failed start leaves null for the rest of the process, and LoadFace
  // then returns null for each path.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

/// A Cairo font face of the TrueType file at `path`, or null when it cannot be read.
cairo_font_face_t* LoadFace(const std::string& path) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  // Cairo doesn't take ownership of the FreeType face, so its release is attached as user data;
  // Cairo tells entries apart by the address of kFaceKey, not its contents.
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The FreeType face lives as long as Cairo keeps the font face.
  if (cairo_font_face_set_user_data(font, &kFaceKey, face,
                                    [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
      CAIRO_STATUS_SUCCESS) {
    // The release callback was not attached, so the FreeType face is closed by hand, after the
    // font face that uses it.
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    return nullptr;
  }
  return font;
}

/// The bold face beside the regular one ("DejaVuSans.ttf" → "DejaVuSans-Bold.ttf").
std::string BoldPath(const std::string& regular) {
  std::filesystem::path p(regular);
  std::filesystem::path bold = p.parent_path() / (p.stem().string() + "-Bold" + p.extension().string());
  std::error_code ec;
  // Without a bold file the regular path comes back, so bold text is then drawn with the regular
  // shapes.
  return std::filesystem::exists(bold, ec) ? bold.string() : regular;
}

void SetColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b),
                        Mathf::Clamp01(c.a));
}

}  // namespace

CairoCanvas::CairoCanvas(int width, int height, const Color& background)
    : _width(width), _height(height) {
  // RGB24 has no alpha channel, so a translucent background blends over the image's initial black.
  // Pixel relies on this format.
  _surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  _cr = cairo_create(_surface);
  SetColor(_cr, background);
  cairo_paint(_cr);
  const std::string path = UIFont::path();
  _regular = LoadFace(path);
  // Without a regular face both pointers stay null, which sends SetFont to Cairo's own font
  // selection.
  if (_regular) _bold = LoadFace(BoldPath(path));
  if (!_regular) Debug::LogWarning("Report font not found: " + path + "; using Cairo's own");
}

CairoCanvas::~CairoCanvas() {
  if (_bold) cairo_font_face_destroy(_bold);
  if (_regular) cairo_font_face_destroy(_regular);
  cairo_destroy(_cr);
  cairo_surface_destroy(_surface);
}

void CairoCanvas::FillRect(float x, float y, float width, float height, const Color& color) {
  SetColor(_cr, color);
  cairo_rectangle(_cr, x, y, width, height);
  cairo_fill(_cr);
}

void CairoCanvas::Line(const std::vector<Vector2>& points, const Color& color, float width) {
  if (points.size() < 2) return;
  SetColor(_cr, color);
  cairo_set_line_width(_cr, width);
  cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(_cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(_cr, points[0].x, points[0].y);
  // The points form one path stroked once, so a translucent colour doesn't darken where segments
  // meet.
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(_cr, points[i].x, points[i].y);
  cairo_stroke(_cr);
}

void CairoCanvas::ColouredLine(const std::vector<Vector2>& points,
                               const std::vector<Color>& colors, float width) {
  // Spare colours are ignored, but too few draw nothing, which keeps colors[i] in range below.
  if (points.size() < 2 || colors.size() < points.size()) return;
  cairo_set_line_width(_cr, width);
  cairo_set_line_cap(_cr, CAIRO_LINE_CAP_ROUND);
  // A stroke has a single colour here, so segments are stroked one by one in the colour of their
  // start point: 4 points give 3 segments, and the fourth colour is unused.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    if (colors[i].a <= 0) continue;
    SetColor(_cr, colors[i]);
    cairo_move_to(_cr, points[i].x, points[i].y);
    cairo_line_to(_cr, points[i + 1].x, points[i + 1].y);
    cairo_stroke(_cr);
  }
}

void CairoCanvas::SetFont(float size, bool bold) {
  cairo_font_face_t* face = bold && _bold ? _bold : _regular;
  if (face) {
    cairo_set_font_face(_cr, face);
  } else {
    cairo_select_font_face(_cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  // The line box is `size` high; the em is somewhat smaller so accents and descenders fit.
  cairo_set_font_size(_cr, size * 0.86);
}

void CairoCanvas::Text(std::string_view text, float x, float y, float size, Align align,
                       const Color& color, bool bold) {
  if (text.empty() || size <= 0) return;
  SetFont(size, bold);
  // A string_view need not end in a null character, which Cairo's text calls require, hence the
  // copy.
  std::string s(text);
  cairo_text_extents_t ext;
  cairo_text_extents(_cr, s.c_str(), &ext);
  cairo_font_extents_t font;
  cairo_font_extents(_cr, &font);
  double left = x;
  // Alignment uses the advance, not the inked width. With x = 100 and an advance of 40, centred
  // text starts at 80 and right-aligned text at 60.
  if (align == Align::Center) left = x - ext.x_advance * 0.5;
  if (align == Align::Right) left = x - ext.x_advance;
  // Here y is the top of the line box, and the font's height is centred in it. For size 20, ascent
  // 15 and descent 3, the baseline lies at y + 1 + 15 = y + 16.
  double baseline = y + (size - (font.ascent + font.descent)) * 0.5 + font.ascent;
  SetColor(_cr, color);
  cairo_move_to(_cr, left, baseline);
  cairo_show_text(_cr, s.c_str());
  // Showing text leaves a current point at its end; clearing it gives the next drawing an empty
  // path.
  cairo_new_path(_cr);
}

float CairoCanvas::TextWidth(std::string_view text, float size, bool bold) {
  if (text.empty()) return 0;
  SetFont(size, bold);
  std::string s(text);
  cairo_text_extents_t ext;
  cairo_text_extents(_cr, s.c_str(), &ext);
  // The same advance that Text aligns by, so measured and drawn widths agree for equal size and
  // weight.
  return static_cast<float>(ext.x_advance);
}

void CairoCanvas::Pixel(int x, int y, unsigned char rgb[3]) const {
  // Coordinates outside the picture give black.
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  cairo_surface_flush(_surface);
  const unsigned char* data = cairo_image_surface_get_data(_surface);
  // Rows may be padded, so the row offset uses the stride, not width * 4.
  const int stride = cairo_image_surface_get_stride(_surface);
  // RGB24 keeps each pixel as a native-endian 32-bit 0x00RRGGBB.
  uint32_t v = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride +
                                                   static_cast<size_t>(x) * 4);
  // For example, 0x00336699 gives 51, 102 and 153.
  rgb[0] = static_cast<unsigned char>((v >> 16) & 0xff);
  rgb[1] = static_cast<unsigned char>((v >> 8) & 0xff);
  rgb[2] = static_cast<unsigned char>(v & 0xff);
}

Status CairoCanvas::WritePng(const std::string& path) const {
  if (path.empty()) return Error{"no picture file given"};
  cairo_surface_flush(_surface);
  // Writing beside the target and renaming at the end means a failed write leaves an existing
  // picture at `path` untouched.
  const std::string temporary = path + ".part";
  cairo_status_t status = cairo_surface_write_to_png(_surface, temporary.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::remove(temporary.c_str());
    return Error{path + ": cannot be written (" + cairo_status_to_string(status) + ")"};
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    return Error{path + ": cannot be written (" + ec.message() + ")"};
  }
  return {};
}

}  // namespace apex
