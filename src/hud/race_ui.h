// The race HUD as the race flow calls it; the full component is built with the HUD subsystem.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace apex {

/// The race HUD: panels, read-outs, messages and fades. The race flow only calls the operations
/// below, and only while `instance` is set.
class RaceUI : public Component {
 public:
  /// The HUD of the running scene; null when the scene has none.
  static inline Ref<RaceUI> instance;

  /// Shows a race information message for `time` seconds in colour `c` (alpha ignored); runs
  /// the RaceInfo routine on the HUD.
  virtual void ShowRaceInfo(const std::string& info, float time, const Color& c) = 0;
  /// The message routine itself; may be started on the HUD directly with the same effect.
  virtual Routine RaceInfo(std::string info, float time, Color c) = 0;
  /// The drift status line: shows `info` in colour `c` for 2 seconds; run by the caller.
  virtual Routine ShowDriftRaceInfo(std::string info, Color c) = 0;
  /// Sets the countdown text verbatim ("3", "GO!", "").
  virtual void SetCountDownText(const std::string& value) = 0;
  /// Shows and hides the panels for the current race state.
  virtual void UpdateUIPanels() = 0;
  /// Fade from black to clear at `speed` alpha per second; run by the caller.
  virtual Routine ScreenFadeOut(float speed) = 0;
  /// Shows the in-race standing rows for the racers just spawned.
  virtual void RefreshInRaceStandings() = 0;
  /// Writes one reward line per non-empty argument.
  virtual void SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                             const std::string& trackUnlock) = 0;
  /// The fail panel's title and reason for a knocked-out player.
  virtual void SetFailRace(const std::string& title, const std::string& reason) = 0;
  /// Shows the finish image when the player's race ends.
  virtual void finishImageShow() = 0;
  /// Reduces the race panel to the finished text when the player's race ends.
  virtual void DisableRacePanelChildren() = 0;
};

}  // namespace apex
