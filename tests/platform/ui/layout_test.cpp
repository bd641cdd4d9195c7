// Canvas scaling, rect layout and image fill geometry.
#include <cmath>

#include "ui_fixture.h"

namespace apex {
namespace {

// Compares computed UI geometry with numbers worked out by hand. The tests write to Screen, UIRect
// or UIImage fields and read the result back without stepping a frame, so the getters must work
// from current values rather than from a layout pass. Rects build on one another: the screen size
// gives the canvas scale, the canvas gives the panel, and the panel gives the badge. Fill polygons
// are judged by area and bounding box, which leaves their vertex order and count free.
class LayoutTest : public testing::UITest {};

TEST_F(LayoutTest, CanvasScalesWithTheScreen) {
  struct Case {
    int w, h;
    float match, scale;
  };
  // The canvas is designed for 1920 x 1080. At 1920 x 540 the width ratio is 1 and the height
  // ratio 0.5: match 0 takes the width, match 1 the height, and 0.5 their geometric mean, sqrt(1 *
  // 0.5) = 0.707.
  for (auto [w, h, match, scale] :
       {Case{1920, 1080, 0.5f, 1}, Case{960, 540, 0.5f, 0.5f}, Case{3840, 2160, 0, 2},
        Case{1920, 540, 1, 0.5f}, Case{1920, 540, 0, 1}, Case{1920, 540, 0.5f, std::sqrt(0.5f)}}) {
    Screen::width = w;
    Screen::height = h;
    canvas->matchWidthOrHeight = match;
    EXPECT_NEAR(canvas->scaleFactor(), scale, 1e-5f) << w << "x" << h << " match " << match;
    // The canvas rect is the screen measured in canvas units, so 1920 x 540 at scale 0.5 gives
    // 3840 x 1080.
    Rect r = canvas->canvasRect();
    EXPECT_NEAR(r.width, w / scale, 1e-2f);
    EXPECT_NEAR(r.height, h / scale, 1e-2f);
  }
}

TEST_F(LayoutTest, AnchorsPivotAndNesting) {
  SceneObject* panel = Element("Panel", {0, 0}, {0, 0});
  UIRect* pr = panel->GetComponent<UIRect>();
  // Stretched over the right half of the screen with a 20-unit margin.
  pr->anchorMin = {0.5f, 0};
  pr->anchorMax = {1, 1};
  // sizeDelta adds to the anchored span: 960 - 40 = 920 wide and 1080 - 40 = 1040 high. Centred in
  // the right half, the panel starts at 960 + 20 = 980.
  pr->sizeDelta = {-40, -40};
  pr->anchoredPosition = {0, 0};
  EXPECT_EQ(pr->CanvasRect(), Rect(980, 20, 920, 1040));

  SceneObject* badge = Element("Badge", {0, 0}, {100, 50}, panel->transform());
  UIRect* br = badge->GetComponent<UIRect>();
  br->anchorMin = br->anchorMax = {1, 1};  // top right corner of the panel
  br->pivot = {1, 1};
  br->anchoredPosition = {-10, -10};
  // The panel's top right corner is (1900, 1060). The offset moves the badge's pivot corner to
  // (1890, 1050), and its size of 100 x 50 puts the origin at (1790, 1000).
  EXPECT_EQ(br->CanvasRect(), Rect(1790, 1000, 100, 50));

  Screen::width = 960;
  Screen::height = 540;
  EXPECT_EQ(br->CanvasRect(), Rect(1790, 1000, 100, 50)) << "canvas units do not change";
  // Both screen ratios are now 0.5, so the pixel rect is half the canvas rect: 1790 becomes 895
  // and 1000 becomes 500.
  EXPECT_EQ(br->ScreenRect(), Rect(895, 500, 50, 25));
}

// Shoelace formula: sums the cross products of neighbouring corners, with the modulo closing the
// last edge. The absolute value makes the winding direction irrelevant, and an empty polygon gives
// 0.
float Area(const std::vector<Vector2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2& u = p[i];
    const Vector2& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return std::fabs(a) * 0.5f;
}

TEST_F(LayoutTest, FillAmountShapesTheVisiblePart) {
  UIImage* image = Element("Bar", {50, 50}, {100, 100})->AddComponent<UIImage>();
  Rect r{0, 0, 100, 100};
  std::vector<Vector2> poly;
  image->fillAmount = 0.3f;
  image->FillPolygon(r, poly);
  EXPECT_FLOAT_EQ(Area(poly), 10000) << "a simple image ignores the fill";

  image->type = UIImageType::Filled;
  struct Case {
    UIFillMethod method;
    int origin;
    float fill;
    float area;
    float minX, maxX, minY, maxY;
  };
  // Radial fills run clockwise, from the top for origin 2 and from the bottom for origin 0. An
  // eighth from the top is the triangle (50,50), (50,100), (100,100) with area 50 * 50 / 2 = 1250.
  // The last case shows that 1.5 counts as a full fill.
  for (auto c : {Case{UIFillMethod::Horizontal, 0, 0.3f, 3000, 0, 30, 0, 100},
                 Case{UIFillMethod::Horizontal, 1, 0.3f, 3000, 70, 100, 0, 100},
                 Case{UIFillMethod::Vertical, 0, 0.25f, 2500, 0, 100, 0, 25},
                 Case{UIFillMethod::Vertical, 1, 0.25f, 2500, 0, 100, 75, 100},
                 Case{UIFillMethod::Radial360, 2, 0.25f, 2500, 50, 100, 50, 100},
                 Case{UIFillMethod::Radial360, 0, 0.5f, 5000, 0, 50, 0, 100},
                 Case{UIFillMethod::Radial360, 2, 0.125f, 1250, 50, 100, 50, 100},
                 Case{UIFillMethod::Radial360, 1, 0.75f, 7500, 0, 100, 0, 100},
                 Case{UIFillMethod::Horizontal, 0, 1.5f, 10000, 0, 100, 0, 100}}) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillAmount = c.fill;
    // The same vector serves every case, so FillPolygon has to replace its contents; leftover
    // points would spoil the area and bounds.
    image->FillPolygon(r, poly);
    ASSERT_GE(poly.size(), 3u);
    EXPECT_NEAR(Area(poly), c.area, 1e-1f) << int(c.method) << " " << c.origin << " " << c.fill;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vector2& p : poly) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, c.minX, 1e-3f);
    EXPECT_NEAR(maxX, c.maxX, 1e-3f);
    EXPECT_NEAR(minY, c.minY, 1e-3f);
    EXPECT_NEAR(maxY, c.maxY, 1e-3f);
  }
  // NaN compares false with everything and can slip through a plain range check, so it is tested
  // beside zero and a negative fill.
  for (float nothing : {0.0f, -1.0f, std::nanf("")}) {
    image->fillAmount = nothing;
    image->FillPolygon(r, poly);
    EXPECT_TRUE(poly.empty()) << nothing;
  }
}

}  // namespace
}  // namespace apex
