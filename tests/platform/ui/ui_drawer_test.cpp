// UI drawing headless: an ImGui context with the real font fills a draw list from the canvas.
#include "platform/ui/ui_drawer.h"

#include <imgui.h>

#include "platform/ui/ui_font.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

namespace apex {
namespace {

class UIDrawerTest : public testing::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    font = UIFont::Load(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
  }
  void TearDown() override {
    ImGui::DestroyContext(context);
    UITest::TearDown();
  }
  /// Vertices the UI adds to the background list in one frame.
  int DrawnVertices() {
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
  int empty = DrawnVertices();
  SceneObject* panel = Element("Panel", {960, 540}, {600, 400});
  UIImage* bar = panel->AddComponent<UIImage>();
  bar->type = UIImageType::Filled;
  bar->fillMethod = UIFillMethod::Radial360;
  SceneObject* label = Element("Label", {0, 0}, {300, 40}, panel->transform());
  label->AddComponent<UIText>()->text = "Pos 1/4";
  int full = DrawnVertices();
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
  EXPECT_LT(DrawnVertices(), full);
}

TEST_F(UIDrawerTest, WidgetsWithoutPartsDrawBuiltInOnes) {
  int empty = DrawnVertices();
  SceneObject* s = Element("Volume", {960, 540}, {400, 40});
  s->AddComponent<UISlider>();
  EXPECT_EQ(DrawnVertices(), empty + 12) << "track, fill and knob";
}

}  // namespace
}  // namespace apex
