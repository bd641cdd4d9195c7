// The "Race report" view of the results: the button on the results (or the fail panel) opens
// a panel over them drawing the report of the race just recorded with the UI's widgets; CLOSE
// returns.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

class RaceReportView : public Component {
  APEX_COMPONENT(RaceReportView)

 public:
  /// The last view created; null when the scene has none.
  static inline Ref<RaceReportView> instance;

  /// The buttons on the HUD that open the view (an object name under the HUD; the results and
  /// the fail panel each have one).
  std::string buttonName = "ReportButton";
  /// Canvas units of the charts' area; the report keeps its picture's proportions in it.
  float chartWidth = 1760;
  float chartHeight = 990;

  static void Reflect(TypeBuilder<RaceReportView>& t) {
    t.Field("buttonName", &RaceReportView::buttonName)
        .Field("chartWidth", &RaceReportView::chartWidth)
        .Field("chartHeight", &RaceReportView::chartHeight);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Opens the view over the HUD with the report of the recording so far (the race's, once it
  /// has ended). Nothing opens without a HUD or a recording.
  void Show();
  /// Closes the view.
  void Hide();
  bool shown() const { return static_cast<bool>(_panel); }
  /// The panel while shown.
  SceneObject* panel() const { return _panel.get(); }

 private:
  Ref<SceneObject> _panel;
};

}  // namespace apex
