// A report canvas made of UI widgets: every rectangle, line and text becomes a child object of
// a panel, laid out in canvas units so the UI draws the same charts the picture files show.
#pragma once

#include "platform/core/ref.h"
#include "report/report_canvas.h"

namespace apex {

class SceneObject;

class UIReportCanvas : public ReportCanvas {
 public:
  /// Draws into `parent`, whose rect is `width` x `height` canvas units; the canvas's pixels
  /// are canvas units, y down from the top.
  UIReportCanvas(SceneObject& parent, float width, float height);

  void FillRect(float x, float y, float width, float height, const Color& color) override;
  void Line(const std::vector<Vector2>& points, const Color& color, float width) override;
  void ColouredLine(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                    float width) override;
  void Text(std::string_view text, float x, float y, float size, Align align, const Color& color,
            bool bold) override;
  /// Estimated from DejaVu Sans's mean glyph width, since the UI measures text only when drawn.
  float TextWidth(std::string_view text, float size, bool bold) override;

  int widgets() const { return _count; }

 private:
  SceneObject* Child(const char* kind, float x, float y, float width, float height);

  Ref<SceneObject> _parent;
  float _width, _height;
  int _count = 0;
};

}  // namespace apex
