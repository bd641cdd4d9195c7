// The results' "Race report" view on a race run on a bundled track: the button opens a panel
// drawing the charts with UI widgets, and CLOSE takes it away.
#include <gtest/gtest.h>

#include <string>

#include "main/headless_race.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_lines.h"
#include "platform/ui/ui_text.h"
#include "replay/replay_manager.h"
#include "report/race_report_view.h"
#include "support/bundled_content_fixture.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class RaceReportViewTest : public testing::BundledContentTest {};

/// Every component of type T under `root`.
template <typename T>
void Collect(Transform* root, std::vector<T*>& out) {
  for (Transform* child : root->children()) {
    if (T* c = child->gameObject()->GetComponent<T>()) out.push_back(c);
    Collect(child, out);
  }
}

TEST_F(RaceReportViewTest, TheResultsButtonOpensTheChartsAndCloseShutsThem) {
  HeadlessRaceOptions o;
  o.track = "Dustbowl";
  o.laps = 1;
  o.opponents = 1;
  o.print = false;
  ReplayManager::next.record = true;
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, 0);
  RaceReportView* view = RaceReportView::instance;
  ASSERT_NE(view, nullptr);
  // The results panel shows once the race is complete; its button is wired from the start.
  SceneObject* found = nullptr;
  int reportButtons = 0;
  for (UIButton* b : Object::FindObjectsOfType<UIButton>(true))
    if (b->gameObject()->name == "ReportButton") {
      found = b->gameObject();
      ++reportButtons;
      EXPECT_EQ(b->onClick.listenerCount(), 1);
    }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(reportButtons, 2);  // on the results and on the fail panel
  found->GetComponent<UIButton>()->onClick.Invoke();
  ASSERT_TRUE(view->shown());
  std::vector<UILines*> lines;
  Collect(view->panel()->transform(), lines);
  std::vector<UIText*> texts;
  Collect(view->panel()->transform(), texts);
  // Lap chart lines, the speed traces, the road and the coloured line at least.
  EXPECT_GT(lines.size(), 6u);
  int coloured = 0;
  for (UILines* l : lines) coloured += l->colors.size() == l->points.size() ? 1 : 0;
  EXPECT_EQ(coloured, 1);  // the player's line round the track
  bool heading = false, close = false;
  for (UIText* t : texts) {
    heading = heading || t->text.rfind("Lap chart", 0) == 0;
    close = close || t->text == "CLOSE";
  }
  EXPECT_TRUE(heading);
  EXPECT_TRUE(close);
  UIButton* closeButton = nullptr;
  std::vector<UIButton*> buttons;
  Collect(view->panel()->transform(), buttons);
  for (UIButton* b : buttons)
    if (b->gameObject()->name == "CloseReportButton") closeButton = b;
  ASSERT_NE(closeButton, nullptr);
  closeButton->onClick.Invoke();
  EXPECT_FALSE(view->shown());
}

}  // namespace
}  // namespace apex
