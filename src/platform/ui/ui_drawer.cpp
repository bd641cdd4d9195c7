// UI drawing through ImGui draw lists.
#include "platform/ui/ui_drawer.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/core/mathf.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_lines.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_toggle.h"

namespace apex {
namespace {

// Draws the active canvases into an ImGui draw list, back to front, walking each canvas's object
// tree with a parent drawn before its children. For each object with a UIRect, DrawTree builds a
// Frame that maps canvas units to pixels and hands it to the Draw functions, which end in
// FillPolygon, DrawText or ImGui line calls. One Context carries the draw list, font, texture
// lookup and two scratch vectors through them. An expanded dropdown's list is held back until its
// canvas is finished, so that it lies on top.
constexpr Color kTrack{0.15f, 0.15f, 0.18f, 0.85f};
constexpr Color kFill{0.85f, 0.85f, 0.9f, 1};
constexpr Color kListBack{0.1f, 0.1f, 0.12f, 0.95f};
constexpr Color kListHighlight{0.3f, 0.45f, 0.8f, 1};

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImU32 ToU32(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), Mathf::Clamp01(c.a)));
}

// One canvas's mapping from canvas units (y up) to ImGui pixels (y down), with the element's
// own rotation about its pivot.
struct Frame {
  float scale = 1;
  float screenH = 0;
  Vector2 pivot;
  float cosA = 1, sinA = 0;
  Vector2 scaleXY{1, 1};

  // Scales about the pivot first and rotates second, so the stretch follows the element's own
  // axes. The y flip comes last, which keeps a positive angle counter-clockwise on screen. With
  // scale 2, screenH 1080 and no rotation or stretch, (100, 50) becomes pixel (200, 980).
  ImVec2 ToScreen(Vector2 p) const {
    Vector2 d{(p.x - pivot.x) * scaleXY.x, (p.y - pivot.y) * scaleXY.y};
    Vector2 r{pivot.x + d.x * cosA - d.y * sinA, pivot.y + d.x * sinA + d.y * cosA};
    return {r.x * scale, screenH - r.y * scale};
  }
};

struct Context {
  ImDrawList& list;
  ImFont& font;
  const UIDrawer::TextureResolver& resolve;
  std::vector<Vector2>& polygon;  ///< scratch kept between frames
  std::vector<ImVec2>& line;
};

// Draws the points as a triangle fan around the first one, so a convex outline fills correctly.
// Texture 0 means a flat fill, sampled from the font atlas's white pixel.
void FillPolygon(Context& ctx, const Frame& f, const std::vector<Vector2>& pts, const Rect& uvRect,
                 const Color& color, unsigned texture) {
  if (pts.size() < 3) return;
  ImDrawList& list = ctx.list;
  if (texture) list.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
  ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  int n = static_cast<int>(pts.size());
  list.PrimReserve((n - 2) * 3, n);
  // Read after PrimReserve, which may start a new vertex range and reset the index, and before
  // PrimWriteVtx, which advances it.
  ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  ImU32 col = ToU32(color);
  for (const Vector2& p : pts) {
    // Textures are stored bottom row first, so v grows upwards like canvas y.
    ImVec2 uv = white;
    if (texture && uvRect.width > 0 && uvRect.height > 0)
      uv = {(p.x - uvRect.x) / uvRect.width, (p.y - uvRect.y) / uvRect.height};
    list.PrimWriteVtx(f.ToScreen(p), uv, col);
  }
  // A quad gives triangles 0-1-2 and 0-2-3. The loop must write exactly the (n - 2) * 3 indices
  // reserved above.
  for (int i = 1; i + 1 < n; ++i) {
    list.PrimWriteIdx(base);
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (texture) list.PopTextureID();
}

void FillRect(Context& ctx, const Frame& f, const Rect& r, const Color& color) {
  ctx.polygon = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
  FillPolygon(ctx, f, ctx.polygon, r, color, 0);
}

// Lines of `text` placed in `r` by the anchor; size is the line height in canvas units.
void DrawText(Context& ctx, const Frame& f, std::string_view text, const Rect& r, float size,
              float spacing, TextAnchor anchor, const Color& color) {
  if (text.empty() || size <= 0 || color.a <= 0) return;
  float px = size * f.scale;
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  float lineH = size * spacing;
  // Spacing counts only between lines: three lines of size 20 at spacing 1.2 take 24 * 2 + 20 = 68
  // units.
  float total = lineH * static_cast<float>(lines - 1) + size;
  int a = static_cast<int>(anchor);
  int column = a % 3, row = a / 3;  // 0 upper/left, 1 middle/centre, 2 lower/right
  float top = row == 0 ? r.yMax() : (row == 1 ? r.center().y + total * 0.5f : r.y + total);
  ImU32 col = ToU32(color);
  size_t start = 0;
  for (int i = 0; i < lines; ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const char* b = text.data() + start;
    const char* e = text.data() + end;
    // Measured in pixels and divided back, because x is worked out in canvas units. The rect only
    // places the text; long lines are neither wrapped nor clipped to it.
    float w = ctx.font.CalcTextSizeA(px, FLT_MAX, 0, b, e).x / f.scale;
    float x = column == 0 ? r.x : (column == 1 ? r.center().x - w * 0.5f : r.xMax() - w);
    float y = top - lineH * static_cast<float>(i);
    // ImGui takes the top-left corner, which is why y starts at the top of the block and steps
    // down. The frame rotates and stretches only this corner; the glyphs stay upright at size px.
    ctx.list.AddText(&ctx.font, px, f.ToScreen({x, y}), col, b, e);
    start = end + 1;
  }
}

Color TintFor(const UIGraphic& g) {
  UISelectable* s = g.GetComponentInParent<UISelectable>();
  // Only the widget's own target graphic takes its state tint.
  if (s && s->graphic() == &g) return Mul(g.color, s->CurrentTint());
  return g.color;
}

void DrawImage(Context& ctx, const Frame& f, const UIImage& image, const Rect& r) {
  image.FillPolygon(r, ctx.polygon);
  unsigned tex = image.sprite && ctx.resolve ? ctx.resolve(*image.sprite) : 0;
  // The uv range is the whole rect even when the polygon covers only part of it, so a partly
  // filled image shows the matching part of its sprite instead of a squeezed copy.
  FillPolygon(ctx, f, ctx.polygon, r, TintFor(image), tex);
}

void DrawLines(Context& ctx, const Frame& f, const UILines& lines, const Rect& r) {
  const size_t n = lines.points.size();
  if (n < 2 || lines.color.a <= 0) return;
  ctx.line.clear();
  for (const Vector2& p : lines.points) ctx.line.push_back(f.ToScreen({r.x + p.x, r.y + p.y}));
  const float thickness = std::max(1.0f, lines.width * f.scale);
  // With fewer colours than points the whole line takes one colour. Otherwise each segment takes
  // the colour of its starting point, so the last colour is required but never shows.
  if (lines.colors.size() < n) {
    ctx.list.AddPolyline(ctx.line.data(), static_cast<int>(n), ToU32(lines.color), 0, thickness);
    return;
  }
  for (size_t i = 0; i + 1 < n; ++i)
    ctx.list.AddLine(ctx.line[i], ctx.line[i + 1], ToU32(Mul(lines.colors[i], lines.color)),
                     thickness);
}

void DrawSliderParts(Context& ctx, const Frame& f, const UISlider& s, const Rect& r) {
  if (s.fillRect || s.handleRect) return;
  float t = s.normalizedValue();
  Rect track{r.x, r.center().y - r.height * 0.15f, r.width, r.height * 0.3f};
  FillRect(ctx, f, track, kTrack);
  FillRect(ctx, f, {track.x, track.y, track.width * t, track.height}, Mul(kFill, s.CurrentTint()));
  // A rect 20 high gives a knob 16 high and 8 wide. Taking a quarter of 16 off x centres it on the
  // value, so at either end it sticks out 4 units past the track.
  float knob = r.height * 0.8f;
  FillRect(ctx, f,
           {r.x + r.width * t - knob * 0.25f, r.center().y - knob * 0.5f, knob * 0.5f, knob},
           Mul(Color::white(), s.CurrentTint()));
}

void DrawToggleParts(Context& ctx, const Frame& f, const UIToggle& t, const Rect& r) {
  if (t.checkmark) return;
  float side = std::min(r.width, r.height);
  Rect box{r.x, r.center().y - side * 0.5f, side, side};
  FillRect(ctx, f, box, Mul(kTrack, t.CurrentTint()));
  // The mark is centred in the box: a side of 20 gives a 12-unit square inset by 4.
  if (t.isOn())
    FillRect(ctx, f, {box.x + side * 0.2f, box.y + side * 0.2f, side * 0.6f, side * 0.6f},
             Mul(kFill, t.CurrentTint()));
}

void DrawDropdownCaption(Context& ctx, const Frame& f, const UIDropdown& d, const Rect& r) {
  if (d.captionText || d.options.empty()) return;
  Rect inner{r.x + r.height * 0.3f, r.y, r.width - r.height, r.height};
  DrawText(ctx, f, d.options[static_cast<size_t>(d.value())], inner, r.height * 0.5f, 1,
           TextAnchor::MiddleLeft, Color::white());
}

void DrawDropdownList(Context& ctx, const UIDropdown& d, float scale, float screenH) {
  // A fresh Frame has no rotation or stretch, so the rows land where OptionRect puts them, however
  // the dropdown itself is turned.
  Frame f;
  f.scale = scale;
  f.screenH = screenH;
  for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
    Rect row = d.OptionRect(i);
    FillRect(ctx, f, row, i == d.highlighted() ? kListHighlight : kListBack);
    Rect inner{row.x + row.height * 0.3f, row.y, row.width - row.height * 0.3f, row.height};
    DrawText(ctx, f, d.options[static_cast<size_t>(i)], inner, row.height * 0.5f, 1,
             TextAnchor::MiddleLeft, Color::white());
  }
}

void DrawInputParts(Context& ctx, const Frame& f, const UIInputField& field, const Rect& r) {
  float size = r.height * 0.5f;
  Rect inner{r.x + r.height * 0.25f, r.y, r.width - r.height * 0.5f, r.height};
  if (!field.textComponent)
    DrawText(ctx, f, field.text(), inner, size, 1, TextAnchor::MiddleLeft, Color::white());
  if (!field.isFocused()) return;
  // The caret sits after the text, measured with the same font and size.
  float px = size * f.scale;
  float w = ctx.font.CalcTextSizeA(px, FLT_MAX, 0, field.text().c_str()).x / f.scale;
  // With a text component the field's text is not drawn here; the caret takes over that
  // component's rect and font size in place of the built-in inset and half-height size.
  if (UIText* shown = field.textComponent.get()) {
    UIRect* tr = shown->GetComponent<UIRect>();
    if (tr) inner = tr->CanvasRect();
    px = shown->fontSize * f.scale;
    size = shown->fontSize;
    w = ctx.font.CalcTextSizeA(px, FLT_MAX, 0, field.text().c_str()).x / f.scale;
  }
  FillRect(ctx, f, {inner.x + w + 1, inner.center().y - size * 0.5f, 2, size}, Color::white());
}

// Draws one object's widgets, then its active children in order (hierarchy order).
void DrawTree(Context& ctx, SceneObject& o, float scale, float screenH,
              const UIDropdown*& openList) {
  UIRect* rect = o.GetComponent<UIRect>();
  // A canvas's own object draws no widgets, but its children are still visited below.
  if (rect && !o.GetComponent<Canvas>()) {
    Rect r = rect->CanvasRect();
    Frame f;
    f.scale = scale;
    f.screenH = screenH;
    f.pivot = rect->PivotPoint();
    const Transform* t = o.transform();
    float angle = t->localEulerAngles().z * Mathf::Deg2Rad;
    f.cosA = std::cos(angle);
    f.sinA = std::sin(angle);
    f.scaleXY = {t->localScale().x, t->localScale().y};
    if (UIImage* image = o.GetComponent<UIImage>(); image && image->enabled())
      DrawImage(ctx, f, *image, r);
    if (UILines* lines = o.GetComponent<UILines>(); lines && lines->enabled())
      DrawLines(ctx, f, *lines, r);
    if (UISlider* s = o.GetComponent<UISlider>(); s && s->enabled()) DrawSliderParts(ctx, f, *s, r);
    if (UIToggle* tg = o.GetComponent<UIToggle>(); tg && tg->enabled())
      DrawToggleParts(ctx, f, *tg, r);
    if (UIDropdown* d = o.GetComponent<UIDropdown>(); d && d->enabled()) {
      DrawDropdownCaption(ctx, f, *d, r);
      // Only remembered here. If several dropdowns are expanded, the last one visited wins and the
      // others show no list.
      if (d->expanded()) openList = d;
    }
    if (UIInputField* in = o.GetComponent<UIInputField>(); in && in->enabled())
      DrawInputParts(ctx, f, *in, r);
    if (UIText* text = o.GetComponent<UIText>(); text && text->enabled())
      DrawText(ctx, f, text->text, r, text->fontSize, text->lineSpacing, text->alignment,
               TintFor(*text));
  }
  const std::vector<Transform*>& children = o.transform()->children();
  for (size_t i = 0; i < children.size(); ++i) {
    SceneObject* child = children[i]->gameObject();
    // A nested canvas draws in its own pass, in canvas order.
    if (child && child->activeSelf() && !child->GetComponent<Canvas>())
      DrawTree(ctx, *child, scale, screenH, openList);
  }
}

}  // namespace

void UIDrawer::Draw(ImDrawList& list, ImFont& font, const TextureResolver& resolve) {
  // The scratch lists keep their room from frame to frame, so drawing allocates nothing.
  static std::vector<Vector2> polygon;
  // Both vectors are shared by every call, so Draw must not be entered again from resolve or run
  // on two threads at once.
  static std::vector<ImVec2> line;
  Context ctx{list, font, resolve, polygon, line};
  const float screenH = static_cast<float>(Screen::height);
  for (Canvas* canvas : Canvas::AllInDrawOrder()) {
    // Starts empty for each canvas: a list covers its own canvas, while canvases later in the
    // order still draw over it.
    const UIDropdown* openList = nullptr;
    DrawTree(ctx, *canvas->gameObject(), canvas->scaleFactor(), screenH, openList);
    // An open list covers the rest of its canvas.
    if (openList) DrawDropdownList(ctx, *openList, canvas->scaleFactor(), screenH);
  }
}

}  // namespace apex
