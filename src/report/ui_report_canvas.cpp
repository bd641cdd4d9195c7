// Report drawing as UI widgets: images for rectangles, line widgets, texts.
#include "report/ui_report_canvas.h"

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_lines.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"

namespace apex {
namespace {

/// DejaVu Sans's glyphs average a little over half their line height in width; bold ones more.
constexpr float kMeanAdvance = 0.56f;
constexpr float kMeanBoldAdvance = 0.6f;

}  // namespace

UIReportCanvas::UIReportCanvas(SceneObject& parent, float width, float height)
    : _parent(&parent), _width(width), _height(height) {}

// Creates one widget object under the panel. It returns null when the panel is gone or belongs to
// no scene, so each drawing method tests the result and then draws nothing.
SceneObject* UIReportCanvas::Child(const char* kind, float x, float y, float width,
                                   float height) {
  SceneObject* parent = _parent.get();
  if (!parent || !parent->scene()) return nullptr;
  SceneObject* o = SceneObject::CreateIn(*parent->scene(), kind, parent->transform(), true);
  UIRect* rect = o->AddComponent<UIRect>();
  // Lower left corner of the parent; y turned from down to up.
  rect->anchorMin = rect->anchorMax = {0, 0};
  rect->pivot = {0, 0};
  // The anchor and pivot sit at the lower left, so the stored y is the distance from the panel's
  // bottom to the box's bottom edge. On a canvas 400 high, a box at y 30 with height 20 lands at
  // 400 - 30 - 20 = 350.
  rect->anchoredPosition = {x, _height - y - height};
  rect->sizeDelta = {width, height};
  ++_count;
  return o;
}

void UIReportCanvas::FillRect(float x, float y, float width, float height, const Color& color) {
  if (SceneObject* o = Child("Rect", x, y, width, height)) {
    UIImage* image = o->AddComponent<UIImage>();
    image->color = color;
    image->raycastTarget = false;
  }
}

void UIReportCanvas::Line(const std::vector<Vector2>& points, const Color& color, float width) {
  if (points.size() < 2) return;
  // The widget spans the whole canvas, so the points need no offset, just their y turned round.
  if (SceneObject* o = Child("Line", 0, 0, _width, _height)) {
    UILines* lines = o->AddComponent<UILines>();
    lines->color = color;
    lines->width = width;
    lines->points.reserve(points.size());
    for (const Vector2& p : points) lines->points.push_back({p.x, _height - p.y});
  }
}

void UIReportCanvas::ColouredLine(const std::vector<Vector2>& points,
                                  const std::vector<Color>& colors, float width) {
  // Each point needs its own colour; with too few colours nothing is drawn.
  if (points.size() < 2 || colors.size() < points.size()) return;
  if (SceneObject* o = Child("Line", 0, 0, _width, _height)) {
    UILines* lines = o->AddComponent<UILines>();
    lines->width = width;
    lines->colors = colors;
    lines->points.reserve(points.size());
    for (const Vector2& p : points) lines->points.push_back({p.x, _height - p.y});
  }
}

void UIReportCanvas::Text(std::string_view text, float x, float y, float size, Align align,
                          const Color& color, bool bold) {
  if (text.empty()) return;
  // A box wide enough for the text, placed by its alignment.
  const float w = TextWidth(text, size, bold) * 1.3f + size;
  // The box shifts so that x marks its left edge, centre or right edge. Ten regular glyphs at size
  // 20 measure 112, giving a box of 112 * 1.3 + 20 = 165.6; right-aligned at x 300 it starts at
  // 134.4.
  const float left = align == Align::Left ? x : (align == Align::Center ? x - w * 0.5f : x - w);
  if (SceneObject* o = Child("Text", left, y, w, size)) {
    UIText* t = o->AddComponent<UIText>();
    t->text = std::string(text);
    t->fontSize = size;
    t->color = color;
    // The anchor has to match the shift above, or the box's spare width would move the text away
    // from x.
    t->alignment = align == Align::Left ? TextAnchor::UpperLeft
                   : align == Align::Center ? TextAnchor::UpperCenter
                                            : TextAnchor::UpperRight;
  }
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so an accented letter stored
// in two bytes counts once. Four glyphs at size 10 give 22.4 regular and 24 bold.
float UIReportCanvas::TextWidth(std::string_view text, float size, bool bold) {
  int glyphs = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  return static_cast<float>(glyphs) * size * (bold ? kMeanBoldAdvance : kMeanAdvance);
}

}  // namespace apex
