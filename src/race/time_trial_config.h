// Time-trial flying start as the race adds it; the full component comes with the time trial.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Added to the player's vehicle in a time-trial race; starts the clocks at the finish line.
class TimeTrialConfig : public Component {
 public:
  ~TimeTrialConfig() override = 0;
};

inline TimeTrialConfig::~TimeTrialConfig() = default;

}  // namespace apex
