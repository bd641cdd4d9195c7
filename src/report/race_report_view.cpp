// The results' report view: the HUD's button wired up at start, the panel built on opening
// from the replay manager's recording and destroyed on closing.
#include "report/race_report_view.h"

#include <vector>

#include "hud/race_ui.h"
#include "platform/core/debug.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_text.h"
#include "replay/replay_manager.h"
#include "report/report_file.h"
#include "report/report_painter.h"
#include "report/ui_report_canvas.h"

namespace apex {
namespace {

/// Every object named `name` under `root`, depth first.
void FindUnder(Transform* root, const std::string& name, std::vector<SceneObject*>& out) {
  // Ends a walk started on a null root. The root's own name is never tested, only those of its
  // descendants, and a match is still searched below, so nested matches are found too.
  if (!root) return;
  for (Transform* child : root->children()) {
    SceneObject* o = child->gameObject();
    if (o && o->name == name) out.push_back(o);
    FindUnder(child, name, out);
  }
}

// Adds a UIRect to `o` and fills it in. The callers use two forms: anchors {0, 0} to {1, 1} with a
// zero size to cover the parent, and two equal anchors with a size in canvas units, as for the
// charts and the CLOSE button.
UIRect* Place(SceneObject* o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
              Vector2 position, Vector2 size) {
  UIRect* r = o->AddComponent<UIRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->pivot = pivot;
  r->anchoredPosition = position;
  r->sizeDelta = size;
  return r;
}

}  // namespace

void RaceReportView::Awake() { instance = this; }

void RaceReportView::OnDestroy() {
  // A later view may have taken over `instance` in its Awake; only the view still registered
  // clears it.
  if (instance.get() == this) instance = nullptr;
}

void RaceReportView::Start() {
  // The results panel and the fail panel each have one.
  std::vector<SceneObject*> found;
  // The HUD's instance must already be set when Start runs. Without it `found` stays empty and the
  // warning below is logged.
  if (RaceUI* hud = RaceUI::instance) FindUnder(hud->transform(), buttonName, found);
  Ref<RaceReportView> self = this;
  int wired = 0;
  for (SceneObject* o : found)
    if (UIButton* b = o->GetComponent<UIButton>()) {
      // The listener holds a Ref and checks it on each press instead of using a raw `this`, so a
      // press after the view is gone does nothing.
      b->onClick.AddListener([self] {
        if (RaceReportView* view = self.get()) view->Show();
      });
      ++wired;
    }
  if (wired == 0) Debug::LogWarning("RaceReportView: no button '" + buttonName + "' on the HUD");
}

void RaceReportView::Show() {
  RaceUI* hud = RaceUI::instance;
  ReplayManager* replay = ReplayManager::instance;
  // Tested before Hide, so a call with nothing to show leaves a panel that is already open as it
  // is.
  if (!hud || !replay || replay->GetTotalFrames() <= 0) return;
  // `_panel` tracks a single panel, so the old one must go before a new one is made; otherwise it
  // would stay on the HUD with nothing left to close it.
  Hide();
  Scene* scene = hud->gameObject()->scene();
  if (!scene) return;
  // A backdrop over the whole HUD that also keeps presses off the results below.
  SceneObject* panel = SceneObject::CreateIn(*scene, "RaceReportPanel", hud->transform(), true);
  _panel = panel;
  Place(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  UIImage* back = panel->AddComponent<UIImage>();
  back->color = {0.03f, 0.035f, 0.045f, 0.97f};

  SceneObject* charts = SceneObject::CreateIn(*scene, "Charts", panel->transform(), true);
  Place(charts, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {chartWidth, chartHeight});
  UIReportCanvas canvas(*charts, chartWidth, chartHeight);
  // The report is worked out anew on each opening, so it shows the recording as it stood at that
  // moment and does not follow it afterwards.
  ReportPainter::Paint(ReportFile::For(replay->ToFile()), canvas, chartWidth, chartHeight);

  SceneObject* close = SceneObject::CreateIn(*scene, "CloseReportButton", panel->transform(), true);
  Place(close, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 14}, {360, 64});
  close->AddComponent<UIImage>()->color = {0.35f, 0.35f, 0.4f, 0.95f};
  Ref<RaceReportView> self = this;
  close->AddComponent<UIButton>()->onClick.AddListener([self] {
    if (RaceReportView* view = self.get()) view->Hide();
  });
  SceneObject* label = SceneObject::CreateIn(*scene, "Label", close->transform(), true);
  Place(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  UIText* text = label->AddComponent<UIText>();
  text->text = "CLOSE";
  text->fontSize = 36;
  text->alignment = TextAnchor::MiddleCenter;
}

void RaceReportView::Hide() {
  if (SceneObject* panel = _panel.get()) Object::Destroy(panel);
  // Cleared at once, so shown() is false as soon as this returns.
  _panel = nullptr;
}

}  // namespace apex
