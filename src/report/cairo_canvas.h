// A report canvas on a Cairo image in memory, written out as a PNG; text in the UI's font.
#pragma once

#include <string>

#include "platform/core/result.h"
#include "report/report_canvas.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace apex {

class CairoCanvas : public ReportCanvas {
 public:
  /// A `width` x `height` picture cleared to `background`.
  CairoCanvas(int width, int height, const Color& background);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void FillRect(float x, float y, float width, float height, const Color& color) override;
  void Line(const std::vector<Vector2>& points, const Color& color, float width) override;
  void ColouredLine(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                    float width) override;
  void Text(std::string_view text, float x, float y, float size, Align align, const Color& color,
            bool bold) override;
  float TextWidth(std::string_view text, float size, bool bold) override;

  int width() const { return _width; }
  int height() const { return _height; }
  /// The pixel at (x, y) as red, green, blue, each 0..255.
  void Pixel(int x, int y, unsigned char rgb[3]) const;
  /// Writes the picture whole or not at all; the error names the file.
  Status WritePng(const std::string& path) const;

 private:
  void SetFont(float size, bool bold);

  int _width = 0, _height = 0;
  cairo_surface_t* _surface = nullptr;
  cairo_t* _cr = nullptr;
  cairo_font_face_t* _regular = nullptr;
  cairo_font_face_t* _bold = nullptr;
};

}  // namespace apex
