// The time trial's run-up and flying start: the clock starts when the vehicle crosses the line.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"

namespace apex {

/// Added to the player's vehicle in a time-trial race. While it is enabled the vehicle rides the
/// run-up (by the opponent driver with `timeTrialAutoDrive`); at the finish line it starts the
/// race, the ghost recording and hands the vehicle to the player, then removes itself.
class TimeTrialConfig : public Component {
  APEX_COMPONENT(TimeTrialConfig)

 public:
  static void Reflect(TypeBuilder<TimeTrialConfig>& t);

  void OnEnable() override;
  void OnTriggerEnter(Collider* other) override;

  /// The start routine at the line; only one runs.
  Routine StartTimeTrial();
  /// The start routine is running (a second crossing within it starts nothing).
  bool runningRoutine() const { return _runningRoutine; }

 private:
  bool _runningRoutine = false;
  bool _setUp = false;
};

}  // namespace apex
