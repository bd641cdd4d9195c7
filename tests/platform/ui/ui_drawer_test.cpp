// UI drawing headless: an ImGui context with the real font fills a draw list from the canvas.
#include "platform/ui/ui_drawer.h"

#include <imgui.h>

#include <algorithm>

#include "platform/ui/ui_font.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

namespace apex {
namespace {

// Draws the UI into ImGui's background draw list and judges the result by its vertices, with no
// renderer backend. The fixture creates a context and a font on top of the UI scene, and a frame
// then runs NewFrame, UIDrawer::Draw, a read of the vertex buffer and Render, in that order. Two
// tests compare vertex counts with an empty frame, where a plain quad adds four; the text test
// measures the extent of the glyphs instead.
class UIDrawerTest : public testing::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    font = UIFont::Load(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // The pixels themselves are not used. Asking for them builds the font atlas, which NewFrame
    // needs and a renderer backend would otherwise have triggered.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // The display has the size of the fixture's screen, so one canvas unit is one ImGui pixel.
    // ImGui also wants a positive time step from the second frame on.
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
  }
  void TearDown() override {
    // The font atlas belongs to the context, so the font pointer is invalid from here on.
    ImGui::DestroyContext(context);
    UITest::TearDown();
  }
  /// Vertices the UI adds to the background list in one frame.
  int DrawnVertices() {
    // NewFrame empties the background list, so the count covers this frame alone. Render must
    // close the frame before the next NewFrame.
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    UIDrawer::Draw(*list, *font, nullptr);
    int n = list->VtxBuffer.Size;
    ImGui::Render();
    return n;
  }
  ImGuiContext* context = nullptr;
  ImFont* font = nullptr;
};

TEST_F(UIDrawerTest, DrawsVisibleWidgetsOnlyAndFollowsFillAmount) {
  EXPECT_TRUE(log.entries().empty()) << "the DejaVu font is installed with the packages";
  // Baseline for the later counts, so that anything in the list without widgets cancels out.
  int empty = DrawnVertices();
  SceneObject* panel = Element("Panel", {960, 540}, {600, 400});
  UIImage* bar = panel->AddComponent<UIImage>();
  bar->type = UIImageType::Filled;
  bar->fillMethod = UIFillMethod::Radial360;
  SceneObject* label = Element("Label", {0, 0}, {300, 40}, panel->transform());
  label->AddComponent<UIText>()->text = "Pos 1/4";
  int full = DrawnVertices();
  // The text has seven characters, but the space yields no quad: 4 + 6 * 4 = 28 vertices above the
  // baseline.
  EXPECT_EQ(full, empty + 4 + 6 * 4) << "one quad and a quad per visible glyph of \"Pos 1/4\"";

  bar->fillAmount = 0;
  int noBar = DrawnVertices();
  EXPECT_EQ(noBar, full - 4) << "an empty fill draws nothing";
  bar->fillAmount = 0.6f;
  EXPECT_GT(DrawnVertices(), full) << "a partial radial fill is a fan with more points";

  panel->SetActive(false);
  EXPECT_EQ(DrawnVertices(), empty) << "a hidden panel draws nothing below it";
  panel->SetActive(true);
  label->GetComponent<UIText>()->SetEnabled(false);
  // The panel image keeps its 0.6 fill here, so its fan without the text has to stay below the 28
  // vertices of the full picture.
  EXPECT_LT(DrawnVertices(), full);
}

TEST_F(UIDrawerTest, TextIsPlacedByItsAlignment) {
  SceneObject* box = Element("Box", {960, 540}, {800, 200});
  UIText* text = box->AddComponent<UIText>();
  text->text = "GO!";
  text->fontSize = 100;
  struct Case {
    TextAnchor anchor;
    float left, right, top, bottom;  // expected extent in ImGui pixels (y down), -1: unchecked
  };
  // The box spans x 560 to 1360 and y 440 to 640. It is centred on the screen, so flipping y to
  // ImGui's downward axis gives the same two numbers: the top edge is 1080 - 640 = 440.
  for (auto c : {Case{TextAnchor::UpperLeft, 560, -1, 440, -1},
                 Case{TextAnchor::LowerRight, -1, 1360, -1, 640},
                 Case{TextAnchor::MiddleCenter, -1, -1, -1, -1}}) {
    text->alignment = c.anchor;
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    UIDrawer::Draw(*list, *font, nullptr);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ImDrawVert& v : list->VtxBuffer) {
      minX = std::min(minX, v.pos.x), maxX = std::max(maxX, v.pos.x);
      minY = std::min(minY, v.pos.y), maxY = std::max(maxY, v.pos.y);
    }
    // The frame is closed before the assertions, because a fatal one leaves the test at once.
    ImGui::Render();
    // Without any vertex minX stays at 1e9 and maxX at -1e9, so this also catches text that was
    // not drawn.
    ASSERT_LT(minX, maxX);
    if (c.left >= 0) {
      EXPECT_NEAR(minX, c.left, 20);  // glyph side bearings
    }
    if (c.right >= 0) {
      EXPECT_NEAR(maxX, c.right, 20);
    }
    if (c.top >= 0) {
      EXPECT_NEAR(minY, c.top, 30);
    }
    if (c.bottom >= 0) {
      EXPECT_NEAR(maxY, c.bottom, 30);
    }
    if (c.anchor == TextAnchor::MiddleCenter) {
      EXPECT_NEAR((minX + maxX) / 2, 960, 6);
      // The vertical tolerance is wider because capitals do not fill the line height evenly above
      // and below.
      EXPECT_NEAR((minY + maxY) / 2, 540, 20);
    }
  }
}

TEST_F(UIDrawerTest, WidgetsWithoutPartsDrawBuiltInOnes) {
  int empty = DrawnVertices();
  SceneObject* s = Element("Volume", {960, 540}, {400, 40});
  s->AddComponent<UISlider>();
  // The slider has neither an image nor a fill rect assigned. Three plain quads of four vertices
  // make the 12.
  EXPECT_EQ(DrawnVertices(), empty + 12) << "track, fill and knob";
}

}  // namespace
}  // namespace apex
