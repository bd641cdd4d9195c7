// The reward of one finishing position: currency and optional vehicle and track unlocks.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace apex {

/// One entry of a track's reward list; entry 0 is first place.
struct RaceRewards {
  int currency = 0;           ///< currency paid; 0 or less pays nothing
  std::string vehicleUnlock;  ///< store key of the vehicle unlocked; empty for none
  std::string trackUnlock;    ///< store key of the track unlocked; empty for none

  static void Reflect(RecordBuilder<RaceRewards>& r) {
    r.Field("currency", &RaceRewards::currency)
        .Field("vehicleUnlock", &RaceRewards::vehicleUnlock)
        .Field("trackUnlock", &RaceRewards::trackUnlock);
  }
};

}  // namespace apex
